// The whiteboard in the chat window: mouse drags on Img_Draw with each tool, what is drawn there and
// what is sent, the clear commands, received commands and the colour dialog.

#include "chatscene.h"

#include <QColorDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Masks off the alpha byte so that only the RGB value is compared with white. An image of zero
// size passes, since neither loop runs.
bool AllWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

// Returns the canvas pixel as 24-bit RGB so it can be compared with Black and White. There is no
// bounds check, so x and y must lie inside the canvas.
QRgb Pixel(const TFrm_Chat& w, int x, int y)
{
    return w.Canvas().Image().pixel(x, y) & 0xFFFFFF;
}

// Whether a pixel within one pixel of (x, y) has the colour: how a line is rasterised to the pixel
// is the canvas's own business.
bool Near(const TFrm_Chat& w, int x, int y, QRgb color)
{
    // Scans the 3x3 block around (x, y) and skips any pixel outside DrawWidthPx by DrawHeightPx.
    // For (0, 9) the column x = -1 is skipped, so only six pixels are read.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px >= 0 && py >= 0 && px < DrawWidthPx && py < DrawHeightPx
                && (w.Canvas().Image().pixel(px, py) & 0xFFFFFF) == color)
                return true;
        }
    return false;
}

// Plain RGB with no alpha, to match the masked values that Pixel and Near return.
constexpr QRgb Black = 0x000000;
constexpr QRgb White = 0xFFFFFF;

class WindowBoard : public ::testing::Test {
protected:
    // Adds a member named HOST, shows its window and makes it host a room, which enables the
    // drawing area. The ASSERT ends every test at once if hosting left Img_Draw disabled, so no
    // test drives a dead widget.
    void SetUp() override
    {
        host = &scene.Add("HOST");
        host->Show();
        host->Host();
        w = host->window.get();
        ASSERT_TRUE(w->Img_Draw->isEnabled());
    }

    // Events go to Img_Draw in its own coordinates. The button defaults to the left one, so a
    // right press has to be asked for.
    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(w->Img_Draw, button, {}, p);
    }
    void Move(QPoint p) { QTest::mouseMove(w->Img_Draw, p); }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(w->Img_Draw, button, {}, p);
    }
    // Bodies this member sent to the host, which is itself.
    std::vector<std::string> Sent() const { return scene.Bodies("HOST", "HOST", "HOST"); }

    ChatScene scene;
    ChatMember* host = nullptr;
    TFrm_Chat* w = nullptr;
};

// Each case picks a tool and a pen width through pointers to TFrm_Chat's buttons, which the test
// reaches with w->*. sentByMoves lists the messages after both moves, and sentByRelease is the one
// message the release adds. operator<< gives gtest the case name.
struct DragCase {
    const char* name;
    QToolButton* TFrm_Chat::*tool;
    QToolButton* TFrm_Chat::*pen;
    std::vector<std::string> sentByMoves;
    std::string sentByRelease;
    bool rubberBand; // drawn with NotXor while dragging, gone after the release
    friend std::ostream& operator<<(std::ostream& out, const DragCase& c) { return out << c.name; }
};

class DragWithTool : public WindowBoard, public ::testing::WithParamInterface<DragCase> { };

} // namespace

// A drag from (10, 10) over (50, 40) to (60, 30), released at (99, 99), which does not count.
TEST_P(DragWithTool, DrawsLocallyAndSendsAsTheToolDoes)
{
    // The messages read D:tool:pen:colour:x1:y1:x2:y2. For the free line, each move sends the
    // segment from the previous point, (10,10)-(50,40) and then (50,40)-(60,30). The other figures
    // send nothing until the release, which carries the press point and the last moved point
    // (60,30), not the release point (99,99).
    const DragCase& c = GetParam();
    QTest::mouseClick(w->*c.tool, Qt::LeftButton);
    QTest::mouseClick(w->*c.pen, Qt::LeftButton);
    Press({10, 10});
    EXPECT_THAT(Sent(), IsEmpty()) << "a press sends nothing";
    Move({50, 40});
    Move({60, 30});
    EXPECT_EQ(Sent(), c.sentByMoves);
    // Erasing on a white canvas leaves it all white, so the eraser is left out of this check.
    if (c.tool != &TFrm_Chat::SB_Erase) {
        EXPECT_FALSE(AllWhite(w->Canvas().Image())) << "the figure or its rubber band shows while dragging";
    }
    Release({99, 99});
    auto expected = c.sentByMoves;
    expected.push_back(c.sentByRelease);
    EXPECT_EQ(Sent(), expected);
    EXPECT_FALSE(w->Board().Dragging());
    if (c.rubberBand) {
        EXPECT_TRUE(AllWhite(w->Canvas().Image())) << "the rubber band leaves no trace";
    } else if (c.tool == &TFrm_Chat::SB_FreeLine) {
        // (55, 35) is the midpoint of the second segment, from (50,40) to (60,30).
        EXPECT_TRUE(Near(*w, 55, 35, Black)) << "the free line stays drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(ChatWindow, DragWithTool,
    ::testing::Values(DragCase {"free line", &TFrm_Chat::SB_FreeLine, &TFrm_Chat::SB_Pen1,
                          {"D:0:1:0:10:10:50:40", "D:0:1:0:50:40:60:30"}, "D:0:1:0:60:30:60:30", false},
        DragCase {"line", &TFrm_Chat::SB_Line, &TFrm_Chat::SB_Pen2, {}, "D:1:2:0:10:10:60:30", true},
        DragCase {"rectangle", &TFrm_Chat::SB_Rect, &TFrm_Chat::SB_Pen3, {}, "D:2:3:0:10:10:60:30", true},
        DragCase {"circle", &TFrm_Chat::SB_Circle, &TFrm_Chat::SB_Pen1, {}, "D:3:1:0:10:10:60:30", true},
        // The erase segments carry white; the release carries the current colour.
        DragCase {"erase", &TFrm_Chat::SB_Erase, &TFrm_Chat::SB_Pen2,
            {"D:4:2:16777215:10:10:50:40", "D:4:2:16777215:50:40:60:30"}, "D:4:2:0:60:30:60:30", false}));

// Clicking Pen3 twice must not uncheck it. Clicking Circle must uncheck FreeLine in the tool
// group. ReadDrawOptions turns the checked buttons into a width of 3 and the Circle tool.
TEST_F(WindowBoard, OptionButtonsAreRadioGroups)
{
    QTest::mouseClick(w->SB_Pen3, Qt::LeftButton);
    QTest::mouseClick(w->SB_Pen3, Qt::LeftButton);
    QTest::mouseClick(w->SB_Circle, Qt::LeftButton);
    EXPECT_TRUE(w->SB_Pen3->isChecked()) << "a down button stays down when clicked again";
    EXPECT_FALSE(w->SB_Pen1->isChecked());
    EXPECT_FALSE(w->SB_FreeLine->isChecked());
    const DrawOptions options = w->ReadDrawOptions();
    EXPECT_EQ(options.PenWidth, 3);
    EXPECT_EQ(options.Tool, Circle);
}

// First a black free line with pen 1 is drawn along y = 20. Then the eraser with pen 2 crosses it
// vertically at x = 50. The checks at 52 and 60 pin the track's width: two pixels from the centre
// is rubbed out, ten is not.
TEST_F(WindowBoard, EraserRubsOutAWideWhiteTrack)
{
    Press({10, 20});
    Move({100, 20});
    Release({100, 20});
    ASSERT_EQ(Pixel(*w, 50, 20), Black);
    QTest::mouseClick(w->SB_Erase, Qt::LeftButton);
    QTest::mouseClick(w->SB_Pen2, Qt::LeftButton);
    Press({50, 10});
    Move({50, 30});
    EXPECT_EQ(Pixel(*w, 50, 20), White);
    EXPECT_EQ(Pixel(*w, 52, 20), White) << "the eraser is three pen sizes wide";
    EXPECT_EQ(Pixel(*w, 60, 20), Black) << "and no wider";
}

// The sent coordinates are not clipped to the area, while the local drawing is. Only the part of
// the first segment with x ≥ 0 shows, near the left edge.
TEST_F(WindowBoard, DragOutsideTheAreaSendsTheCoordinatesAsTheyAre)
{
    Press({5, 5});
    Move({-5, 10});
    Move({-20, -7});
    EXPECT_THAT(Sent(), ElementsAre("D:0:1:0:5:5:-5:10", "D:0:1:0:-5:10:-20:-7"));
    EXPECT_TRUE(Near(*w, 0, 9, Black)) << "drawn clipped";
}

// A right press during a rectangle drag ends the drag and erases the rubber band. The later left
// and right releases then send nothing.
TEST_F(WindowBoard, RightPressDropsARubberBandFigure)
{
    QTest::mouseClick(w->SB_Rect, Qt::LeftButton);
    Press({10, 10});
    Move({40, 40});
    Press({40, 40}, Qt::RightButton);
    EXPECT_FALSE(w->Board().Dragging());
    EXPECT_TRUE(AllWhite(w->Canvas().Image()));
    Release({40, 40});
    Release({40, 40}, Qt::RightButton);
    EXPECT_THAT(Sent(), IsEmpty());

    // With the free line selected a right press draws and sends the zero-length segment.
    QTest::mouseClick(w->SB_FreeLine, Qt::LeftButton);
    // The message carries the points of the dropped drag, (10,10) and (40,40), not the right press
    // point (70,70).
    Press({70, 70}, Qt::RightButton);
    EXPECT_THAT(Sent(), ElementsAre("D:0:1:0:10:10:40:40"));
}

// A rectangle of a single point, pen 1, is sent. Its rubber band is erased, so nothing stays on
// the canvas.
TEST_F(WindowBoard, ClickWithoutMovingSendsTheFigureOfThePointAndLeavesNoTrace)
{
    QTest::mouseClick(w->SB_Rect, Qt::LeftButton);
    Press({30, 40});
    Release({30, 40});
    EXPECT_THAT(Sent(), ElementsAre("D:2:1:0:30:40:30:40"));
    EXPECT_TRUE(AllWhite(w->Canvas().Image()));
}

// The clear button sends command 5 with pen 0 and white, at the last point of the drag (30,30).
TEST_F(WindowBoard, ClearsWithAndWithoutSending)
{
    Press({10, 10});
    Move({30, 30});
    Release({30, 30});
    const auto drawn = Sent().size();
    QTest::mouseClick(w->SB_DrawClear, Qt::LeftButton);
    EXPECT_TRUE(AllWhite(w->Canvas().Image()));
    ASSERT_EQ(Sent().size(), drawn + 1);
    EXPECT_EQ(Sent().back(), "D:5:0:16777215:30:30:30:30");

    Press({10, 10});
    Move({30, 30});
    Release({30, 30});
    const auto before = Sent().size();
    // A null sender clears only the local canvas.
    w->Mn_DrawClearClick(nullptr);
    EXPECT_TRUE(AllWhite(w->Canvas().Image()));
    EXPECT_EQ(Sent().size(), before) << "a clear without a sender sends nothing";
}

TEST_F(WindowBoard, ReceivedCommandsDrawAndClear)
{
    // The host takes drawings from the members of its room only.
    scene.network.Route("HOST", "HOST", std::string("PC2\\+PC2") + '\0');
    scene.Tick();
    scene.network.Route("HOST", "HOST", std::string("PC2\\D:2:1:255:20:20:60:50") + '\0');
    scene.Tick();
    // Colour 255 arrives as pixel 0xFF0000, so the received value is read with red in its low
    // byte.
    EXPECT_EQ(Pixel(*w, 20, 20), 0xFF0000u) << "the rectangle's corner in red (colour 255)";
    EXPECT_EQ(Pixel(*w, 40, 35), White) << "an outline only";
    // Any body starting with E clears the area, whatever follows it.
    scene.network.Route("HOST", "HOST", std::string("PC2\\Eanything") + '\0');
    scene.Tick();
    EXPECT_TRUE(AllWhite(w->Canvas().Image()));
    // Handling the received commands makes the host send nothing itself.
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(WindowBoard, OwnFigureShowsWhenItComesBack)
{
    QTest::mouseClick(w->SB_Line, Qt::LeftButton);
    Press({10, 10});
    Move({100, 10});
    Release({100, 10});
    // After the release the line's rubber band is gone, and the figure shows only when its own
    // message is delivered by the next Tick.
    ASSERT_TRUE(AllWhite(w->Canvas().Image()));
    scene.Tick();
    EXPECT_TRUE(Near(*w, 50, 10, Black));
}

TEST_F(WindowBoard, ColourDialogOutcomeOnTheSwatch)
{
    struct Case {
        const char* name;
        QColor picked;
        bool confirm;
        QColor expected;
    };
    const Case cases[] = {
        {"confirmed red", QColor(255, 0, 0), true, QColor(255, 0, 0)},
        {"cancelled blue keeps red", QColor(0, 0, 255), false, QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zero-delay timer fires inside the modal event loop that the click opens. It finds
        // the dialog by object name, sets a colour and closes it.
        QTimer::singleShot(0, w, [this, &c] {
            auto* dialog = w->findChild<QColorDialog*>(QStringLiteral("CD_Color"));
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(dialog->isVisible());
            dialog->setCurrentColor(c.picked);
            if (c.confirm)
                dialog->accept();
            else
                dialog->reject();
        });
        QTest::mouseClick(w->Btn_Color, Qt::LeftButton);
        // The cancelled case picks blue but rejects the dialog, so the red of the first case must
        // remain.
        EXPECT_EQ(w->Color(), c.expected);
        // (12, 12) is a point inside the swatch image.
        EXPECT_EQ(QColor(w->Img_Color->Image().pixel(12, 12)), c.expected);
    }
    Press({10, 10});
    Move({20, 10});
    // The confirmed red goes out as colour 255, the same encoding the receive test reads.
    EXPECT_THAT(Sent(), ElementsAre("D:0:1:255:10:10:20:10"));
}

TEST_F(WindowBoard, LeavingWhitensTheAreaAndStopsDrawing)
{
    Press({10, 10});
    Move({30, 30});
    Release({30, 30});
    // Disconnecting whitens the canvas and disables the area.
    host->window->Mn_DisconnectClick(nullptr);
    EXPECT_TRUE(AllWhite(w->Canvas().Image()));
    // Counts every write on the network, not only HOST's own bodies.
    const auto before = scene.network.written.size();
    Press({10, 10});
    Move({30, 30});
    Release({30, 30});
    EXPECT_TRUE(AllWhite(w->Canvas().Image())) << "a disabled area takes no mouse";
    EXPECT_EQ(scene.network.written.size(), before);
}

TEST(WindowBoardAfterAFailedJoin, DrawsOnTheLocalAreaAndSendsNothing)
{
    ChatScene scene;
    ChatMember& guest = scene.Add("PC2");
    guest.Show();
    // Creating the mailslot is made to fail, so the join leaves one box and no chat slot.
    guest.computer.failWhen = [](FakeCall call) { return call == FakeCall::CreateMailslot; };
    guest.Join("HOST");
    ASSERT_EQ(scene.boxes.size(), 1u) << "the chat slot could not be opened";
    TFrm_Chat& w = *guest.window;
    ASSERT_TRUE(w.Img_Draw->isEnabled());
    // Even without a room, pen 3 draws locally and clear whitens the area, while nothing is
    // written to the network.
    QTest::mouseClick(w.SB_Pen3, Qt::LeftButton);
    QTest::mousePress(w.Img_Draw, Qt::LeftButton, {}, {10, 20});
    QTest::mouseMove(w.Img_Draw, {100, 20});
    QTest::mouseRelease(w.Img_Draw, Qt::LeftButton, {}, {100, 20});
    EXPECT_TRUE(Near(w, 50, 20, Black));
    QTest::mouseClick(w.SB_DrawClear, Qt::LeftButton);
    EXPECT_TRUE(AllWhite(w.Canvas().Image()));
    EXPECT_THAT(scene.network.written, IsEmpty()) << "no computer is addressed";
}
