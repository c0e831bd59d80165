// The log viewer window on datalog files: loading, the cursor's read-out, the mouse on the
// panes, showing and hiding channels, the decimated drawing and the export.
#include "tests/datalog/DatalogFiles.h"

#include "datalog/TDatalogColumns.h"
#include "ui/datalog/TLogPlot.h"
#include "ui/datalog/TLogViewerForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using TId = TDatalogChannel::TId;

// Three rows whose read-outs are known, the emulated lambda missing from the first.
std::vector<TDatalogRow> ThreeRows()
{
    // The rows are 1000, 1050 and 6000 ms, so they sit 0, 0.05 and 5 s after the first row. Those
    // are the instants the cursor tests step between.
    TDatalogRow a;
    a.timeMs = 1000;
    a.rpm = 820;
    a.tps = 95;
    a.lambda = 92;
    a.valveActual = 47;
    a.valveControl = 200;
    // b starts as a copy of a, so it keeps every field it does not set. Only b gives lambdaSim a
    // value.
    TDatalogRow b = a;
    b.timeMs = 1050;
    b.rpm = 1500;
    b.tps = 205;
    b.lambda = 143;
    b.lambdaSim = 41;
    b.valveActual = 150;
    b.valveControl = 210;
    b.gas = true;
    b.led = TDatalogRow::ldRedOn;
    // c copies b and changes only the time, rpm and LED, so its other read-outs equal b's.
    TDatalogRow c = b;
    c.timeMs = 6000;
    c.rpm = 3000;
    c.led = TDatalogRow::ldRedOff;
    return { a, b, c };
}

// Open must run first: Plot, Centre, Values and the mouse helpers all dereference FForm.
class LogViewer : public ::testing::Test {
protected:
    // A shown viewer that has read `content` and drawn it once.
    TLogViewerForm& Open(const std::string& content)
    {
        // Each Open builds a new form and destroys any form from an earlier Open.
        FForm = std::make_unique<TLogViewerForm>();
        // The unique_ptr owns the form, so closing the window must not also delete it.
        FForm->setAttribute(Qt::WA_DeleteOnClose, false);
        FForm->resize(1000, 700);
        FForm->show();
        // EXPECT rather than ASSERT, so a failed Open still reports the form's ErrorText.
        EXPECT_TRUE(FForm->Open(FFiles.Write(content))) << FForm->ErrorText().toStdString();
        // Tests read Log() right after this call, so it makes the rows available without waiting
        // for the event loop.
        FForm->FinishLoading();
        // An immediate replot lays out the axis rects, so their pixel geometry is valid before
        // tests convert between pixels and coordinates.
        Plot().replot(QCustomPlot::rpImmediateRefresh);
        return *FForm;
    }
    TLogPlot& Plot() { return *FForm->Plot(); }
    QPointF Centre(TLogPlot::TPane pane) { return Plot().PaneRect(pane)->rect().center(); }
    // One notch is 120 units of angle delta; positive notches turn away from the user. The replot
    // afterwards applies the new ranges to the layout.
    void Wheel(QPointF at, int notches)
    {
        QWheelEvent wheel(at, Plot().mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Plot(), &wheel);
        Plot().replot(QCustomPlot::rpImmediateRefresh);
    }
    // Move events carry no triggering button but report the held buttons. Press and release carry
    // the left button, and a release passes no held buttons.
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, Plot().mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&Plot(), &event);
    }
    QCPRange Values(TLogPlot::TPane pane) { return Plot().ValueAxis(pane)->range(); }

    DatalogFiles FFiles;
    std::unique_ptr<TLogViewerForm> FForm;
};

// Compares both ends within 1e-9, to absorb floating rounding after range arithmetic.
bool Same(const QCPRange& a, const QCPRange& b)
{
    return std::abs(a.lower - b.lower) < 1e-9 && std::abs(a.upper - b.upper) < 1e-9;
}

} // namespace

// Open checks the file; its rows are read from the event loop afterwards, in slices.
TEST_F(LogViewer, LoadsInSlicesFromTheEventLoop)
{
    // 60000 rows 50 ms apart, enough that loading takes more than one slice.
    std::vector<TDatalogRow> rows;
    for (int i = 0; i < 60000; ++i)
        rows.push_back(MakeRow(int64_t(i) * 50, i));
    // Not shown and FinishLoading is not called, so the rows can only arrive through the event
    // loop.
    TLogViewerForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    // The spy is attached before Open so the loaded signal cannot be missed.
    QSignalSpy loaded(&form, &TLogViewerForm::loaded);
    ASSERT_TRUE(form.Open(FFiles.Write(LogText(rows))));
    // Straight after Open the rows are still pending and no log exists yet.
    EXPECT_TRUE(form.Loading());
    EXPECT_EQ(form.Log(), nullptr);
    // Spins the event loop for up to 60 s until loading finishes.
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_FALSE(form.Loading());
    ASSERT_NE(form.Log(), nullptr);
    EXPECT_EQ(form.Log()->Rows(), rows.size());
    EXPECT_EQ(form.Log()->Row(59999), rows.back());
    // The count is formatted with the current locale's digit grouping.
    EXPECT_TRUE(form.SummaryText().startsWith(QLocale().toString(60000) + QStringLiteral(" rows")));
}

TEST_F(LogViewer, ReadsOutEveryChannelAtTheCursor)
{
    Open(LogText(ThreeRows()));
    struct Case {
        double seconds; // since the first row
        const char* cursor;
        const char* values[TDatalogChannel::kCount];
    };
    // One read-out per channel in channel order. The en dash shows lambdaSim, which the first row
    // does not set.
    const char* const first[] = { "820 rpm", "0.464 V", "449.7 mV", "\u2013", "47", "200",
                                  "Gasoline", "Blinking yellow" };
    const char* const second[] = { "1500 rpm", "1.002 V", "698.9 mV", "200.4 mV", "150", "210",
                                   "Cng/Ngv", "Red, lit" };
    const char* const third[] = { "3000 rpm", "1.002 V", "698.9 mV", "200.4 mV", "150", "210",
                                  "Cng/Ngv", "Red, dark" };
    struct Instant {
        double seconds;
        const char* cursor;
        const char* const* values;
    };
    // The read-out is the last row at or before the cursor, clamped to the first row. For example,
    // 4.9 s shows row b, and its cursor text gives b's time 0.050 rather than 4.9. Likewise −1
    // shows row a.
    const Instant instants[] = {
        { -1, "0:00:00.000", first },    { 0, "0:00:00.000", first },
        { 0.049, "0:00:00.000", first }, { 0.05, "0:00:00.050", second },
        { 4.9, "0:00:00.050", second },  { 5, "0:00:05.000", third },
        { 1e6, "0:00:05.000", third },
    };
    for (const Instant& at : instants) {
        Plot().SetCursor(at.seconds);
        // endsWith, because the cursor text may carry a prefix before the time.
        EXPECT_TRUE(FForm->CursorText().endsWith(QLatin1String(at.cursor)))
            << at.seconds << ": " << FForm->CursorText().toStdString();
        for (int ch = 0; ch < TDatalogChannel::kCount; ++ch)
            EXPECT_EQ(FForm->ReadOut(TId(ch)), QString::fromUtf8(at.values[ch]))
                << at.seconds << " s, channel " << ch;
    }
}

TEST_F(LogViewer, AClickPlacesTheCursorAndTheArrowsStepIt)
{
    Open(LogText(ThreeRows()));
    QCPAxis* time = Plot().TimeAxis(TLogPlot::pnValve);
    // 2.5 s on the valve pane's time axis, at the pane's vertical centre.
    const QPointF at(time->coordToPixel(2.5), Centre(TLogPlot::pnValve).y());
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    // Allows two pixels' worth of seconds for rounding between coordinate and pixel.
    EXPECT_NEAR(Plot().Cursor(), 2.5, 2 * time->range().size() / time->axisRect()->width());
    // At 2.5 s the last row is b at 0.05 s, hence 1500 rpm.
    EXPECT_EQ(FForm->ReadOut(TDatalogChannel::chRpm), QStringLiteral("1500 rpm"));
    // Panes other than the clicked one draw their cursor line at the same instant.
    for (const auto& [pane, line] : { std::pair(TLogPlot::pnRpm, Plot().CursorLine(TLogPlot::pnRpm)),
                                      std::pair(TLogPlot::pnLed, Plot().CursorLine(TLogPlot::pnLed)) })
        EXPECT_EQ(line->point1->coords().x(), Plot().Cursor()) << pane;

    // The arrows move between row times: right from 2.5 goes to c at 5 s. Two lefts go to 0.05 and
    // then 0.
    QTest::keyClick(&Plot(), Qt::Key_Right);
    EXPECT_EQ(Plot().Cursor(), 5.0);
    QTest::keyClick(&Plot(), Qt::Key_Left);
    QTest::keyClick(&Plot(), Qt::Key_Left);
    EXPECT_EQ(Plot().Cursor(), 0.0);
}

// The wheel zooms the axis it is over, about the point under the mouse, and nothing else.
TEST_F(LogViewer, TheWheelZoomsTheAxisUnderIt)
{
    Open(LogText(ThreeRows()));
    const QCPRange time = Plot().TimeRange();
    const QCPRange rpm = Values(TLogPlot::pnRpm);
    const QCPRange lambda = Values(TLogPlot::pnLambda);
    const QRect rpmRect = Plot().PaneRect(TLogPlot::pnRpm)->rect();

    // Over the engine speed's value axis: that axis alone.
    Wheel(QPointF(rpmRect.left() - 10, rpmRect.center().y()), 2);
    // Two notches must shrink the rpm value range by more than 20 %.
    EXPECT_LT(Values(TLogPlot::pnRpm).size(), rpm.size() * 0.8);
    EXPECT_TRUE(Same(Plot().TimeRange(), time));
    EXPECT_TRUE(Same(Values(TLogPlot::pnLambda), lambda));

    // Over the data of another pane: the time of every pane, about the mouse's instant.
    const QRect lambdaRect = Plot().PaneRect(TLogPlot::pnLambda)->rect();
    // A quarter of the way across, off centre, so a zoom about the pane's centre would fail the
    // check on the next lines.
    const QPointF at(lambdaRect.left() + lambdaRect.width() / 4.0, lambdaRect.center().y());
    const double instant = Plot().TimeAxis(TLogPlot::pnLambda)->pixelToCoord(at.x());
    const QCPRange rpmZoomed = Values(TLogPlot::pnRpm);
    Wheel(at, 1);
    // One notch in scales the time span by 0.85.
    EXPECT_NEAR(Plot().TimeRange().size(), time.size() * 0.85, 1e-9);
    // The instant under the mouse stays under the same pixel.
    EXPECT_NEAR(Plot().TimeAxis(TLogPlot::pnLambda)->pixelToCoord(at.x()), instant, 1e-6);
    for (int p = 0; p < TLogPlot::kPanes; ++p)
        EXPECT_TRUE(Same(Plot().TimeAxis(TLogPlot::TPane(p))->range(), Plot().TimeRange())) << p;
    EXPECT_TRUE(Same(Values(TLogPlot::pnLambda), lambda));
    // The rpm axis keeps the zoom from the first wheel step untouched.
    EXPECT_TRUE(Same(Values(TLogPlot::pnRpm), rpmZoomed));

    // Over the time labels under the lowest pane: the time, zoomed out again.
    const QRect ledRect = Plot().PaneRect(TLogPlot::pnLed)->rect();
    const QCPRange before = Plot().TimeRange();
    // Eight pixels below the LED pane's rect, where the time tick labels are. A negative notch
    // divides the span by 0.85.
    Wheel(QPointF(ledRect.center().x(), ledRect.bottom() + 8), -1);
    EXPECT_NEAR(Plot().TimeRange().size(), before.size() / 0.85, 1e-9);
    EXPECT_TRUE(Same(Values(TLogPlot::pnLambda), lambda));
}

// A drag moves the time of every pane and the values of the pane it started in; it leaves the
// cursor where it was.
TEST_F(LogViewer, ADragPansTimeEverywhereAndValuesInItsPane)
{
    Open(LogText(ThreeRows()));
    // The cursor is placed first, to show that a drag, unlike a click, leaves it alone.
    Plot().SetCursor(0.05);
    const QCPRange time = Plot().TimeRange();
    const QCPRange rpm = Values(TLogPlot::pnRpm);
    const QCPRange lambda = Values(TLogPlot::pnLambda);
    const QPointF from = Centre(TLogPlot::pnLambda);
    // 100 px left and 20 px down. Moving left brings later times into view, and moving down raises
    // the value range.
    const QPointF to = from + QPointF(-100, 20);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // An intermediate move makes the drag go in two steps.
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    Plot().replot(QCustomPlot::rpImmediateRefresh);

    // Seconds per pixel across the lambda pane. The pan must equal 100 px within 2 px.
    const double perPixel = time.size() / Plot().PaneRect(TLogPlot::pnLambda)->width();
    EXPECT_NEAR(Plot().TimeRange().lower - time.lower, 100 * perPixel, 2 * perPixel);
    EXPECT_NEAR(Plot().TimeRange().size(), time.size(), 1e-9);
    EXPECT_TRUE(Same(Plot().TimeAxis(TLogPlot::pnLed)->range(), Plot().TimeRange()));
    EXPECT_GT(Values(TLogPlot::pnLambda).lower, lambda.lower);
    EXPECT_TRUE(Same(Values(TLogPlot::pnRpm), rpm));
    EXPECT_EQ(Plot().Cursor(), 0.05);
}

// A channel's box hides its graph; a pane whose channels are all hidden leaves its room to
// the others, and the lowest pane shown labels the time.
TEST_F(LogViewer, HidingChannelsHidesTheirGraphsAndEmptyPanes)
{
    Open(LogText(ThreeRows()));
    // Unticking one of the lambda pane's channels hides only its graph; the pane stays because
    // lambdaSim is still shown.
    FForm->ChannelBox(TDatalogChannel::chLambda)->setChecked(false);
    EXPECT_FALSE(Plot().Graph(TDatalogChannel::chLambda)->visible());
    EXPECT_TRUE(Plot().PaneShown(TLogPlot::pnLambda));
    EXPECT_EQ(Plot().plotLayout()->rowCount(), 6);

    // With lambdaSim and the LED also hidden, the lambda and LED panes have no shown channel, and
    // the layout loses two rows.
    FForm->ChannelBox(TDatalogChannel::chLambdaSim)->setChecked(false);
    FForm->ChannelBox(TDatalogChannel::chLed)->setChecked(false);
    Plot().replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(Plot().PaneShown(TLogPlot::pnLambda));
    EXPECT_FALSE(Plot().PaneRect(TLogPlot::pnLambda)->visible());
    EXPECT_EQ(Plot().plotLayout()->rowCount(), 4);
    // The fuel pane is now the lowest shown, so it labels the time, and the panes above it do not.
    EXPECT_TRUE(Plot().TimeAxis(TLogPlot::pnFuel)->tickLabels());
    EXPECT_FALSE(Plot().TimeAxis(TLogPlot::pnTps)->tickLabels());
    EXPECT_GT(Plot().PaneRect(TLogPlot::pnRpm)->height(), 0);

    for (int ch = 0; ch < TDatalogChannel::kCount; ++ch)
        FForm->ChannelBox(TId(ch))->setChecked(true);
    Plot().replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(Plot().plotLayout()->rowCount(), 6);
    EXPECT_TRUE(Plot().TimeAxis(TLogPlot::pnLed)->tickLabels());
    // The re-shown lambda graph is filled with data again.
    EXPECT_GT(Plot().Graph(TDatalogChannel::chLambda)->data()->size(), 0);
}

// However long the log, a graph holds at most two points a pixel and keeps the peaks; zoomed
// in, it holds the rows themselves.
TEST_F(LogViewer, DrawsEachChannelDecimatedToThePixels)
{
    // 40000 rows at 50 ms span 2000 s, far more rows than pixels.
    std::vector<TDatalogRow> rows;
    for (int i = 0; i < 40000; ++i)
        rows.push_back(MakeRow(int64_t(i) * 50, i));
    // A lone spike that decimation must keep as the maximum.
    rows[31234].rpm = 9999;
    Open(LogText(rows));
    const int pixels = Plot().width();
    QCPGraph* rpm = Plot().Graph(TDatalogChannel::chRpm);
    // At most two points per pixel plus one point beyond each edge.
    EXPECT_LE(rpm->data()->size(), 2 * pixels + 2);
    bool found = false;
    const QCPRange values = rpm->data()->valueRange(found);
    ASSERT_TRUE(found);
    EXPECT_EQ(values.upper, 9999);
    EXPECT_EQ(values.lower, 800);

    // 100–110 s at 50 ms per row holds 201 rows, from 100.00 to 110.00 inclusive. One row either
    // side makes 203.
    Plot().SetTimeRange(QCPRange(100, 110));
    Plot().replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(rpm->data()->size(), 200 + 1 + 2); // the rows in view and one either side
}

TEST_F(LogViewer, ExportsThePlotToPngAndPdf)
{
    Open(LogText(ThreeRows()));
    const QString png = FFiles.Path(QStringLiteral("view.png"));
    // ExportTo returns an empty string on success, otherwise the error text.
    ASSERT_EQ(FForm->ExportTo(png), QString());
    const QImage image(png);
    // The PNG has the plot's pixel size.
    EXPECT_EQ(image.size(), Plot().size());

    const QString pdf = FFiles.Path(QStringLiteral("view.pdf"));
    ASSERT_EQ(FForm->ExportTo(pdf), QString());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // PDF files begin with the "%PDF" header.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));

    // A name without a suffix gets ".png"; a folder that is not there is reported.
    ASSERT_EQ(FForm->ExportTo(FFiles.Path(QStringLiteral("bare"))), QString());
    // The suffix-less name was written as bare.png.
    EXPECT_TRUE(QImage(FFiles.Path(QStringLiteral("bare.png"))).width() > 0);
    QStringList errors;
    // Both hooks replace the dialogs, so BExportClick runs without user input.
    FForm->ShowError = [&errors](const QString& message) { errors << message; };
    const QString nowhere = FFiles.Path(QStringLiteral("absent/view.png"));
    FForm->ChooseExportFile = [&nowhere] { return nowhere; };
    FForm->BExportClick();
    ASSERT_EQ(errors.size(), 1);
    // The error message names the path that could not be written.
    EXPECT_TRUE(errors[0].contains(nowhere));
}

// The bytes follow the name's suffix; a suffix that names no format is refused, and nothing is
// written.
TEST_F(LogViewer, ExportWritesTheFormatItsSuffixNames)
{
    Open(LogText(ThreeRows()));
    const QString jpg = FFiles.Path(QStringLiteral("view.jpg"));
    ASSERT_EQ(FForm->ExportTo(jpg), QString());
    QFile file(jpg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // JPEG data starts with the bytes FF D8 FF.
    EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8\xFF")) << "not JPEG";
    EXPECT_EQ(QImage(jpg).size(), Plot().size());

    const QString text = FFiles.Path(QStringLiteral("view.txt"));
    const QString error = FForm->ExportTo(text);
    // The refusal quotes the unknown suffix.
    EXPECT_TRUE(error.contains(QStringLiteral("\"txt\""))) << error.toStdString();
    // A refused export leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(text));
}

// The export dialog adds the chosen type's suffix to a name typed without one before it asks
// about replacing a file: the question names the file that would be replaced.
TEST_F(LogViewer, ExportDialogAsksAboutTheFileItWouldReplace)
{
    Open(LogText(ThreeRows()));
    // The caller owns the returned dialog.
    const std::unique_ptr<QFileDialog> dialog(FForm->NewExportDialog());
    // Qt's own dialog, so its accept logic and the replace question run in-process.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));
    for (const QString& filter : dialog->nameFilters()) {
        dialog->selectNameFilter(filter);
        // Emits the signal a user's choice of filter would, so the form can switch the default
        // suffix.
        emit dialog->filterSelected(filter);
        if (filter.contains(QStringLiteral("*.pdf")))
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pdf"));
        if (filter.contains(QStringLiteral("*.jpg")))
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("jpg"));
    }
    // Back to the first filter, whose suffix is png.
    dialog->selectNameFilter(dialog->nameFilters().first());
    emit dialog->filterSelected(dialog->nameFilters().first());

    // Creates drive.png, so saving "drive" would replace it.
    const QString existing = FFiles.Write("old", QStringLiteral("drive.png"));
    dialog->setDirectory(QFileInfo(existing).absolutePath());
    dialog->selectFile(QStringLiteral("drive"));
    QString question;
    // Runs once the question's modal loop spins. It records the text and answers no.
    QTimer::singleShot(0, [&question] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = box->text();
            box->reject();
        }
    });
    dialog->show();
    // The cast reaches the public accept, which dispatches to the file dialog's own accept and its
    // overwrite check.
    static_cast<QDialog*>(dialog.get())->accept(); // the Save button
    EXPECT_TRUE(question.contains(QStringLiteral("drive.png"))) << question.toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Rejected); // not replaced: the user said no
    // The selected file is the full path with the png suffix added.
    EXPECT_EQ(dialog->selectedFiles().value(0), existing);
}

TEST_F(LogViewer, SaysHowManyRowsWereSkippedAndWhy)
{
    const std::vector<TDatalogRow> rows = ThreeRows();
    const std::string content = std::string(TDatalogFormat::kMagic) + "\n"
        + std::string(TDatalogFormat::kHeader) + "\n" + RowText(rows[0]) + "1010,x\n"
        + RowText(rows[1]) + "1020,1,0,0,,0,0,0,0\n" + RowText(rows[2]) + "7000,1,0,0,,0,0,5,0\n";
    Open(content);
    // The three good rows are kept despite the skipped ones.
    EXPECT_EQ(FForm->Log()->Rows(), 3u);
    EXPECT_TRUE(FForm->SummaryText().contains(QStringLiteral("3 rows could not be read")))
        << FForm->SummaryText().toStdString();
    // The summary's tooltip lists each skipped line with its reason.
    const QString why = FForm->findChild<QLabel*>(QStringLiteral("LSummary"))->toolTip();
    EXPECT_TRUE(why.contains(QStringLiteral("Line 4: The row has fewer values than columns.")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("Line 6: The row's time is earlier")));
    EXPECT_TRUE(why.contains(QStringLiteral("Line 8: A value is outside the range")));
}

// The control set in effect at the cursor: the last one the log named before the cursor's row.
TEST_F(LogViewer, NamesTheControlSetInEffectAtTheCursor)
{
    const std::vector<TDatalogRow> rows = ThreeRows();
    const std::string hash(64, 'a');
    // The first directive names no file and sits before the header. The second sits between rows b
    // and c, so it applies from 5 s on.
    const std::string content = std::string(TDatalogFormat::kMagic) + "\n"
        + "# control set file= sha256=" + hash + "\n" + std::string(TDatalogFormat::kHeader) + "\n"
        + RowText(rows[0]) + RowText(rows[1]) + "# control set file=tuned.mem sha256=" + hash
        + "\n" + RowText(rows[2]);
    Open(content);
    Plot().SetCursor(0);
    // The text shows the file name, or "no file", followed by the hash's first twelve characters.
    EXPECT_EQ(FForm->ControlSetText(), QStringLiteral("no file (aaaaaaaaaaaa)"));
    Plot().SetCursor(0.05);
    // At 0.05 s the cursor's row is b, still before the second directive.
    EXPECT_EQ(FForm->ControlSetText(), QStringLiteral("no file (aaaaaaaaaaaa)"));
    Plot().SetCursor(5);
    EXPECT_EQ(FForm->ControlSetText(), QStringLiteral("tuned.mem (aaaaaaaaaaaa)"));
}
