// Browsing through the window: edits with gestures, history, favourites in a shared file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/controller.hpp"
#include "gui/layout.hpp"
#include "view_fixtures.hpp"

namespace daxen::gui {
namespace {

namespace fs = std::filesystem;

// Drives a Controller with mouse input at positions taken from layout() and observes it from two
// sides: view() for what the window shows, and a recording editor for what the host would be told.
// Favourites go through real files in a temporary directory. The three ids are the parameter
// numbers expected in the recorded log.
constexpr std::uint32_t kSound = 109627663, kBeat = 3019702, kDrums = 95864205;

struct RecordingEditor : ParameterEditor {
    std::vector<std::string> log;
    void begin(std::uint32_t id) override { log.push_back("begin " + std::to_string(id)); }
    void change(std::uint32_t id, double v) override {
        // std::to_string prints a double with six decimals, which is why the expected logs read
        // 0.250000.
        log.push_back("change " + std::to_string(id) + " " + std::to_string(v));
    }
    void end(std::uint32_t id) override { log.push_back("end " + std::to_string(id)); }
};

// The path depends only on the process id, so tests in one process share it and each removes it at
// its end. Declare it first in a test, so that it is destroyed after the objects using files in
// it.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("daxen-gui-" + std::to_string(getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

void click(Controller& c, const Rect& r, double scale = 1.0) {
    // Rectangles are in unscaled units; the pointer position is scaled and the factor passed along
    // for the controller to undo.
    c.press((r.x + r.w / 2) * scale, (r.y + r.h / 2) * scale, scale);
    c.release();
}

TEST(GuiBrowsing, ButtonsEditWithGesturesAndHistoryGoesBackAndForth) {
    TempDir dir;
    Favourites favourites(dir.path / "favourites");
    RecordingEditor editor;
    Controller c(editor, favourites);
    Snapshot s;
    s.sound = 2;
    s.beat_number = 9999;
    c.update(s);
    const Layout& l = layout();

    click(c, l.next);  // wraps to 1
    EXPECT_EQ(c.view().beat_number, 1);
    // The editor receives normalised values: beat 1 is the lowest, so it is sent as 0.
    const std::vector<std::string> expected{"begin " + std::to_string(kBeat),
                                            "change " + std::to_string(kBeat) + " 0.000000",
                                            "end " + std::to_string(kBeat)};
    EXPECT_EQ(editor.log, expected);

    // Wraps the other way, from 1 back to 9999, and adds a history step of its own.
    click(c, l.previous);
    EXPECT_EQ(c.view().beat_number, 9999);
    click(c, l.random);
    EXPECT_NE(c.view().beat_number, 9999);
    const int random_beat = c.view().beat_number;
    // The 1.5 scale checks that hit testing takes the factor into account, for the button and for
    // the open menu.
    click(c, l.sound_menu, 1.5);
    EXPECT_TRUE(c.view().menu_open);
    click(c, l.menu_items[5], 1.5);
    EXPECT_FALSE(c.view().menu_open);
    EXPECT_EQ(c.view().sound, 5);

    editor.log.clear();
    // History now holds 9999, 1, 9999, the random beat, then sound 5. One step back undoes only
    // the sound and reaches the host as a gesture too.
    click(c, l.back);
    EXPECT_EQ(c.view().sound, 2);
    EXPECT_EQ(c.view().beat_number, random_beat);
    EXPECT_EQ(editor.log.front(), "begin " + std::to_string(kSound));
    click(c, l.back);
    EXPECT_EQ(c.view().beat_number, 9999);
    EXPECT_TRUE(c.view().can_go_forward);
    // The first step returns to the random beat, the second to sound 5, the newest entry, so
    // nothing is left ahead.
    click(c, l.forward);
    click(c, l.forward);
    EXPECT_EQ(c.view().sound, 5);
    EXPECT_FALSE(c.view().can_go_forward);
}

TEST(GuiBrowsing, AFaderDragIsOneGesture) {
    TempDir dir;
    Favourites favourites(dir.path / "favourites");
    RecordingEditor editor;
    Controller c(editor, favourites);
    const Rect& t = layout().fader_tracks[0];
    c.press(t.x + t.w * 0.25, t.y + t.h / 2, 1);
    c.drag(t.x + t.w * 0.75, t.y, 1);
    // Beyond the right end of the track the value stops at 1.
    c.drag(t.x + t.w * 2, t.y, 1);
    c.release();
    // One begin, three changes and one end: the press already sets a value, and the drags open no
    // gesture of their own.
    ASSERT_EQ(editor.log.size(), 5u);
    EXPECT_EQ(editor.log[0], "begin " + std::to_string(kDrums));
    EXPECT_EQ(editor.log[1], "change " + std::to_string(kDrums) + " 0.250000");
    EXPECT_EQ(editor.log[3], "change " + std::to_string(kDrums) + " 1.000000");
    EXPECT_EQ(editor.log[4], "end " + std::to_string(kDrums));
}

TEST(GuiBrowsing, FavouritesAreSharedKeptWholeAndSurviveABrokenFile) {
    TempDir dir;
    // "sub" doesn't exist yet, so the first toggle has to create it.
    const fs::path file = dir.path / "sub" / "favourites";
    Favourites a(file), b(file);
    ASSERT_TRUE(a.toggle(3, 42));
    ASSERT_TRUE(b.toggle(0, 7));  // b re-reads first: a's star stays
    Favourites c(file);
    EXPECT_TRUE(c.contains(3, 42));
    EXPECT_TRUE(c.contains(0, 7));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Lines follow the sound index, not the order of starring: cold 42 was added first but comes
    // second.
    EXPECT_EQ(text, "soul 7\ncold 42\n");
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "favourites");  // no temporary left behind
    }

    std::ofstream(file) << "soul 7\nthis is not a favourite\n";
    // One unreadable line rejects the whole file, even though "soul 7" before it is valid.
    Favourites broken(file);
    EXPECT_EQ(broken.size(), 0u);
    ASSERT_TRUE(broken.toggle(6, 9999));
    EXPECT_TRUE(fs::exists(file.string() + ".broken"));  // the user's file is kept aside
    Favourites after(file);
    EXPECT_TRUE(after.contains(6, 9999));
    // A size of 1 shows that nothing was salvaged from the broken file into the new one.
    EXPECT_EQ(after.size(), 1u);
}

TEST(GuiBrowsing, TheStarFollowsTheBeatShown) {
    TempDir dir;
    Favourites favourites(dir.path / "favourites");
    RecordingEditor editor;
    Controller c(editor, favourites);
    click(c, layout().favourite);
    EXPECT_TRUE(c.view().favourite);
    // Only the beat changes here; the star belongs to the pair of sound and beat, so it goes out
    // and returns with beat 1's neighbour left behind.
    click(c, layout().next);
    EXPECT_FALSE(c.view().favourite);
    click(c, layout().previous);
    EXPECT_TRUE(c.view().favourite);
}

}  // namespace
}  // namespace daxen::gui
