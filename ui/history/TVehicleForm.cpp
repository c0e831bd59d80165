/*
 * A dialog that lists the store's vehicles on the left and edits one record in the fields on the
 * right. Picking a list row loads that vehicle into the fields through ShowRecord, and FEditing
 * keeps its id, 0 for a record not yet stored. SaveClick reads the fields back through Record,
 * checks the plate, refuses a plate that belongs to another id, stores the vehicle and refills the
 * list. UseClick saves first when the store is writable and then takes the current row's id as
 * FChosen; NoneClick clears FChosen. Both accept the dialog, so callers read Chosen after exec.
 */
#include "ui/history/TVehicleForm.h"

#include "protocol/TFixedTexts.h"
#include "settings/TComponentTranslator.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "settings/Gettext.h"

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, Enter in a field does not press whichever button last had focus; FUse
    // alone is made the default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TVehicleForm::TVehicleForm(THistoryStore& store, std::optional<int64_t> chosen, QWidget* parent)
    : QDialog(parent), FStore(store), FChosen(chosen)
{
    setObjectName(QStringLiteral("VehicleForm"));
    // Captions are given untranslated, wrapped in N_; TranslateComponent at the end of the
    // constructor translates them, and TP_Ignore keeps user data out of that pass.
    setWindowTitle(QStringLiteral(N_("Vehicle")));
    auto* root = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("VehicleList"));
    FList->setMinimumWidth(220);
    // The list shows vehicle titles, which are user data, so the translation pass skips it.
    TP_Ignore(FList);
    left->addWidget(FList, 1);
    auto* add = Button(this, "BNew", N_("New"));
    left->addWidget(add);
    root->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    const auto line = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(260);
        TP_Ignore(edit);
        return edit;
    };
    FPlate = line("EPlate");
    FVin = line("EVin");
    FVin->setMaxLength(17);
    FMake = line("EMake");
    FModel = line("EModel");
    FYear = new QSpinBox(this);
    FYear->setObjectName(QStringLiteral("EYear"));
    // The upper bound is next year, taken from the clock when the dialog is built; 0 shows the
    // dash set just below.
    FYear->setRange(0, QDate::currentDate().year() + 1);
    FYear->setSpecialValueText(QStringLiteral("–")); // 0: not known
    TP_Ignore(FYear);
    FEngine = line("EEngine");
    FKitSerial = line("EKitSerial");
    FControllerSerial = line("EControllerSerial");
    FCustomer = line("ECustomer");
    FPhone = line("EPhone");
    FNotes = new QPlainTextEdit(this);
    FNotes->setObjectName(QStringLiteral("ENotes"));
    FNotes->setFixedHeight(70);
    TP_Ignore(FNotes);
    form->addRow(QStringLiteral(N_("Plate:")), FPlate);
    form->addRow(QStringLiteral(N_("VIN:")), FVin);
    form->addRow(QStringLiteral(N_("Make:")), FMake);
    form->addRow(QStringLiteral(N_("Model:")), FModel);
    form->addRow(QStringLiteral(N_("Year:")), FYear);
    form->addRow(QStringLiteral(N_("Engine:")), FEngine);
    form->addRow(QStringLiteral(N_("Kit serial number:")), FKitSerial);
    form->addRow(QStringLiteral(N_("Controller serial number:")), FControllerSerial);
    form->addRow(QStringLiteral(N_("Customer:")), FCustomer);
    form->addRow(QStringLiteral(N_("Phone:")), FPhone);
    form->addRow(QStringLiteral(N_("Notes:")), FNotes);
    right->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* save = Button(this, "BSave", N_("Save"));
    FUse = Button(this, "BUse", N_("Use this vehicle"));
    // Enter in the dialog presses "Use this vehicle".
    FUse->setDefault(true);
    auto* none = Button(this, "BNone", N_("No vehicle"));
    auto* close = Button(this, "BClose", N_("Close"));
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(FUse);
    buttons->addWidget(none);
    buttons->addWidget(close);
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(add, &QPushButton::clicked, this, &TVehicleForm::NewClick);
    connect(save, &QPushButton::clicked, this, &TVehicleForm::SaveClick);
    connect(FUse, &QPushButton::clicked, this, &TVehicleForm::UseClick);
    connect(none, &QPushButton::clicked, this, &TVehicleForm::NoneClick);
    // Close rejects the dialog, and the caller in the history menu treats a rejected dialog as
    // leaving the choice unchanged.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the list row reloads the fields, so anything typed and not saved is lost.
    connect(FList, &QListWidget::currentRowChanged, this, &TVehicleForm::ShowRecord);

    // This default message box can be replaced, for example by a test that records the problem
    // text.
    ShowProblem = [this](const QString& problem) {
        QMessageBox::warning(this, QString::fromLatin1(TFixedTexts::AppTitle), problem);
    };
    // When the store is not open, New and Save are disabled; the list can still be browsed and a
    // vehicle used.
    const bool writable = store.State() == THistoryStore::TState::Open;
    add->setEnabled(writable);
    save->setEnabled(writable);
    TranslateComponent(this);
    // With no vehicle chosen, Fill gets id 0, which matches no stored vehicle because 0 marks an
    // unsaved record, so the first row is selected.
    Fill(chosen.value_or(0));
    // An empty history opens straight on a blank record.
    if (FList->count() == 0)
        NewClick();
}

QLineEdit* TVehicleForm::Field(int index) const
{
    // These are the text fields in order; the year spin box and the notes are not among them, so
    // only indexes 0 to 8 are valid and any other gives null.
    QLineEdit* const fields[] = { FPlate, FVin, FMake, FModel, FEngine, FKitSerial,
                                  FControllerSerial, FCustomer, FPhone };
    return index >= 0 && index < int(std::size(fields)) ? fields[index] : nullptr;
}

void TVehicleForm::Fill(int64_t select)
{
    // Blocking the list's signals stops clear and setCurrentRow from calling ShowRecord on each
    // change; it is called once at the end instead.
    const QSignalBlocker quiet(FList);
    FList->clear();
    int row = -1;
    for (const THistoryStore::TVehicle& v : FStore.Vehicles()) {
        auto* item = new QListWidgetItem(v.Title(), FList);
        item->setData(Qt::UserRole, QVariant(qint64(v.id)));
        if (v.id == select)
            row = FList->count() - 1;
    }
    // An id that is not in the list falls back to the first row; an empty list stays at -1, and
    // ShowRecord then shows a blank record.
    FList->setCurrentRow(row < 0 && FList->count() > 0 ? 0 : row);
    ShowRecord();
}

void TVehicleForm::ShowRecord()
{
    const QListWidgetItem* item = FList->currentItem();
    THistoryStore::TVehicle v;
    if (item) {
        // An id the store no longer finds leaves v default-constructed, just as when there is no
        // current item, and FEditing takes its id.
        if (const auto found = FStore.Vehicle(item->data(Qt::UserRole).toLongLong()))
            v = *found;
    }
    FEditing = v.id;
    FPlate->setText(v.plate);
    FVin->setText(v.vin);
    FMake->setText(v.make);
    FModel->setText(v.model);
    FYear->setValue(v.year);
    FEngine->setText(v.engine);
    FKitSerial->setText(v.kitSerial);
    FControllerSerial->setText(v.controllerSerial);
    FCustomer->setText(v.customer);
    FPhone->setText(v.phone);
    FNotes->setPlainText(v.notes);
}

THistoryStore::TVehicle TVehicleForm::Record() const
{
    THistoryStore::TVehicle v;
    v.id = FEditing;
    v.plate = FPlate->text();
    v.vin = FVin->text();
    v.make = FMake->text();
    v.model = FModel->text();
    v.year = FYear->value();
    v.engine = FEngine->text();
    v.kitSerial = FKitSerial->text();
    v.controllerSerial = FControllerSerial->text();
    v.customer = FCustomer->text();
    v.phone = FPhone->text();
    v.notes = FNotes->toPlainText();
    return v;
}

void TVehicleForm::NewClick()
{
    const QSignalBlocker quiet(FList);
    // After row -1, ShowRecord finds no current item and shows the default record, so FEditing
    // marks a new one.
    FList->setCurrentRow(-1);
    FList->clearSelection();
    ShowRecord();
    FPlate->setFocus();
}

bool TVehicleForm::SaveClick()
{
    THistoryStore::TVehicle v = Record();
    QString problem;
    // A plate of only spaces counts as empty. A plate found under another id is refused, while a
    // record's own plate, found under its own id, passes.
    if (v.plate.trimmed().isEmpty())
        problem = _("A vehicle needs its plate.");
    else if (const auto same = FStore.VehicleByPlate(v.plate); same && same->id != v.id)
        problem = _("The vehicle %1 is already recorded.").arg(same->Title());
    else if (!FStore.SaveVehicle(v))
        problem = _("The vehicle could not be kept: %1").arg(FStore.Notice());
    if (!problem.isEmpty()) {
        ShowProblem(problem);
        return false;
    }
    // Refilling reloads the titles and the fields from the store and selects the row whose id is
    // v.id, falling back to the first row.
    Fill(v.id);
    return true;
}

void TVehicleForm::UseClick()
{
    // What is typed is kept first: a new vehicle is chosen as it was just made.
    if (FStore.State() == THistoryStore::TState::Open && !SaveClick())
        return;
    // With no current row, for example a new record in a store that is not open, nothing happens
    // and the dialog stays open.
    if (const QListWidgetItem* item = FList->currentItem()) {
        FChosen = item->data(Qt::UserRole).toLongLong();
        accept();
    }
}

void TVehicleForm::NoneClick()
{
    // Accepting with no id tells the caller to clear the vehicle, unlike Close, which rejects.
    FChosen.reset();
    accept();
}
