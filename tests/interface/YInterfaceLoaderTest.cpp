// Description files: screens of nested widgets with positions, layers and script states,
// the attribute check table, what each error loses, hostile files, and screens replaced
// from a window's own script.
#include "interface/YInterfaceLoader.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "ClickTestSupport.h"
#include "core/YTriggerRegistry.h"
#include "interface/YButton.h"
#include "interface/YInterfaceManager.h"
#include "interface/YRadioGroup.h"
#include "interface/YSlider.h"
#include "interface/YTextBox.h"
#include "interface/YTextEdit.h"
#include "render/YFont.h"

namespace {

class LoaderTest : public itest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        test::WriteFile("data/scripts/idle.lua", "");
        manager_ = std::make_unique<CYInterfaceManager>(renderer_.get());
        manager_->Init();
    }
    void TearDown() override {
        manager_.reset();
        g_registerExtraScriptFunctions = nullptr;
        WidgetTest::TearDown();
    }
    // Writes the description file and asks for it as a script does.
    void Load(const std::string& name, const std::string& text) {
        test::WriteFile("data/interface/Data/" + name, text);
        SendEvent(YEVENT_INIT_INTERFACE, reinterpret_cast<intptr_t>(name.c_str()), 0);
    }
    static CYWindow* Find(const char* name) {
        CYWindow* out = nullptr;
        SendEvent(YEVENT_FIND_WINDOW, reinterpret_cast<intptr_t>(name), reinterpret_cast<intptr_t>(&out));
        return out;
    }
    std::unique_ptr<CYInterfaceManager> manager_;
};

// The file's messages as the log holds them (code page 1251).
const std::string kCannotCreate = "\xcd\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee \xf1\xee\xe7\xe4\xe0\xf2\xfc \xee\xea\xed\xee";
const std::string kOnLine = " \xed\xe0 \xf1\xf2\xf0\xee\xea\xe5 - ";

TEST_F(LoaderTest, NestedElementsBecomeAStartedScreenWithLayersPositionsAndStates) {
    CYTriggerRegistry triggers;
    triggers.Init();
    Load("main", "// the main screen\n"
                 "[Window]\nName = Main\nname = other\nposition = 100, 50\nwidth = 200\nheight = 100\n"
                 "script0 = idle, idle.lua\nscript1 = _go, idle.lua\nscript3 = never, idle.lua\n"
                 "[button]\nname = play\nposition = 10, 20\nwidth = 20\nheight = 10\n[/button]\n"
                 "[unknown]\n[/unknown]\n"
                 "[/WINDOW]\n[window]\nname = second\n[/window]\n");
    ASSERT_EQ(manager_->GetWindowCount(), 2u);
    CYWindow* main = Find("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Find("other"), nullptr);  // the first name is kept
    EXPECT_EQ(main->GetX(), 100.0f);
    auto* play = dynamic_cast<CYButton*>(Find("play"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(main->Children(), (std::vector<CYObject*>{play}));
    EXPECT_EQ(play->GetX() + play->GetY(), 30.0f);  // absolute, whatever the parent's position
    EXPECT_EQ(main->GetLayer() + play->GetLayer(), 2);  // depth 1, one above
    EXPECT_EQ(play->GetPressedTexture(), "");  // no attribute: no pressed image
    EXPECT_EQ(rtest::LogCount(kCannotCreate + "," + kOnLine + "18\n"), 1);
    // Started: shown, active, its handler "interface" in its idle state, its trigger watched.
    CYScriptHandler& handler = main->Script();
    EXPECT_TRUE(main->IsVisible() && main->IsActive() && play->IsActive());
    EXPECT_EQ(handler.Name(), "interface");
    EXPECT_EQ(handler.CurrentState(), handler.FindState("idle"));
    EXPECT_NE(handler.FindState("_go"), nullptr);
    EXPECT_EQ(handler.FindState("never"), nullptr);  // numbering stopped at the missing 2
    g_commandManager->SendCommandByName("interface", "hello", "");
    EXPECT_EQ(handler.Commands().size(), 1u);
    triggers.Set("_go", 1);
    EXPECT_EQ(handler.CurrentState(), handler.FindState("_go"));
    // A window the manager owns becomes nobody's child.
    CYWindow other("o");
    EXPECT_FALSE(other.AddChild(main));
}

TEST_F(LoaderTest, AttributeLinesAreLowerCasedSplitAndCheckedByTheTable) {
    YAttributeMap map;
    EXPECT_TRUE(SplitAttributeLine(map, "Text = Hello", 1));
    EXPECT_TRUE(SplitAttributeLine(map, "text = again", 2));
    EXPECT_TRUE(SplitAttributeLine(map, "anything = a,b,,c", 3));
    EXPECT_TRUE(SplitAttributeLine(map, "linearcontroller = 1, 2, 3, 4, 0.5, -2", 4));
    EXPECT_EQ(map["text"], (std::vector<std::string>{"hello"}));
    EXPECT_EQ(map["anything"], (std::vector<std::string>{"a", "b", "", "c"}));
    for (const char* bad : {"text = a, b", "width = 10.5", "centered = yes", "position = 1",
                            "linearcontroller = 1, 2, 3, 4, 0.5, x", "tex_width = 99999999999", "= x", "name ="})
        EXPECT_FALSE(SplitAttributeLine(map, bad, 7)) << bad;
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(rtest::LogCount("\xcf\xe0\xf0\xe0\xec\xe5\xf2\xf0 \xb9" "1 \xe2 \xea\xee\xec\xec\xe0\xed\xe4\xe5 - width" +
                              kOnLine + "7 \xe4\xee\xeb\xe6\xe5\xed \xe1\xfb\xf2\xfc \xf6\xe5\xeb\xfb\xec "
                              "\xf7\xe8\xf1\xeb\xee\xec\n"),
              1);
    EXPECT_EQ(rtest::LogCount("\xea\xee\xec\xec\xe0\xed\xe4\xe5 - text" + kOnLine + "7\n"), 1);  // the count
    EXPECT_EQ(rtest::LogCount("\xef\xe0\xf0\xe0\xec\xe5\xf2\xf0\xfb" + kOnLine + "7\n"), 2);  // cannot split
}

TEST_F(LoaderTest, AnErrorLosesItsElementAndAtTopLevelStopsTheFile) {
    Load("errors", "[window]\nname = w1\n"
                   "[button]\nname = b1\ntext = a, b\n[checkbox]\n[/checkbox]\n[/button]\n"  // bad attribute
                   "[button]\nname = b2\n[/wrong]\n"                                      // wrong closing tag
                   "[checkbox]\nname = c1\n[/checkbox]\n[/window]\n"
                   "[window]\nname = w2\n[/other]\n[window]\nname = w3\n[/window]\n");
    ASSERT_NE(Find("w1"), nullptr);
    EXPECT_EQ(Find("w1")->Children(), (std::vector<CYObject*>{Find("c1")}));  // b1, b2 lost
    EXPECT_EQ(manager_->GetWindowCount(), 1u);  // w2 dropped, reading stopped before w3
    // A mismatch names the closing tag with its "/", nested or at top level.
    EXPECT_EQ(rtest::LogCount(" - /wrong" + kOnLine + "11\n"), 1);
    EXPECT_EQ(rtest::LogCount(" - /other" + kOnLine + "18\n"), 1);
    Load("stray", "[window]\nname = a\n[/window]\nstray = 1\n[window]\nname = b\n[/window]\n");
    EXPECT_EQ(manager_->GetWindowCount(), 1u);
    EXPECT_EQ(rtest::LogCount(kOnLine + "4\n"), 1);
    Load("closing", "[/window]\n[window]\n[/window]\n");
    EXPECT_EQ(manager_->GetWindowCount(), 0u);
    EXPECT_EQ(rtest::LogCount(" - /window" + kOnLine + "1\n"), 1);
    Load("blank", "[window]\nname = a\n[/ window]\n");  // the name after "/" is taken as it stands
    EXPECT_EQ(manager_->GetWindowCount(), 0u);
    EXPECT_EQ(rtest::LogCount(" - / window" + kOnLine + "3\n"), 1);
    SendEvent(YEVENT_INIT_INTERFACE, reinterpret_cast<intptr_t>("missing"), 0);
    EXPECT_EQ(manager_->GetWindowCount(), 0u);
    EXPECT_EQ(rtest::LogCount("Data\\missing ----------------- finished"), 1);
}

TEST_F(LoaderTest, HostileFilesFailWithALogLine) {
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "[window]\n";
    for (int i = 0; i < 10000; ++i) deep += "[/window]\n";
    Load("deep", deep);  // the levels within bounds are built, the rest is skipped whole
    ASSERT_EQ(manager_->GetWindowCount(), 1u);
    EXPECT_EQ(rtest::LogCount("is nested deeper than 16\n"), 1);
    Load("huge", "[window]\n" + std::string(kMaxInterfaceFileBytes, 'x') + "\n[/window]\n");
    EXPECT_EQ(rtest::LogCount("data\\interface\\data\\huge of"), 1);  // refused by its size, unread
    std::string many;
    for (size_t i = 0; i <= kMaxInterfaceElements; ++i) many += "[window]\n[/window]\n";
    Load("many", many);
    EXPECT_EQ(manager_->GetWindowCount(), kMaxInterfaceElements);
    EXPECT_EQ(rtest::LogCount("more than 4096 elements"), 1);
}

TEST_F(LoaderTest, NulBytesEndLinesUncountedAndLinesHaveNoLengthBound) {
    // Three line feeds before the bad attribute: its errors name line 3.
    const char text[] = "[window]\nname = a\n[/window]\n[window]\0name = b\0[button]\0name = x\0text = 1, 2\0"
                        "[/button]\0[checkbox]\nname = c\n[/checkbox]\n[/window]\n";
    Load("nul", std::string(text, sizeof text - 1));
    ASSERT_EQ(manager_->GetWindowCount(), 2u);
    ASSERT_NE(Find("b"), nullptr);
    EXPECT_EQ(Find("b")->Children(), (std::vector<CYObject*>{Find("c")}));
    EXPECT_EQ(Find("x"), nullptr);
    EXPECT_EQ(rtest::LogCount("- text" + kOnLine + "3\n"), 1);
    EXPECT_EQ(rtest::LogCount(kCannotCreate + "," + kOnLine + "3\n"), 1);
    YAttributeMap map;
    std::string many = "anything = 0";
    for (int i = 1; i < 1000; ++i) many += "," + std::to_string(i);
    EXPECT_TRUE(SplitAttributeLine(map, "text = " + std::string(100000, 'a'), 1));
    EXPECT_TRUE(SplitAttributeLine(map, many, 2));
    EXPECT_EQ(map["text"][0].size(), 100000u);
    EXPECT_EQ(map["anything"].size(), 1000u);
}

// ---- every builder's attributes reach the state that draws them ----------------------------

// Every widget has its own texture per image and its own texel origin per image, all
// different, with a 256 x 128 texture for quads of 20 x 10: a builder that hands one
// attribute to another's place shows the wrong image or texels in the state that uses it.
const char* const kEveryState =
    "[window]\nname = w\ntexture = w.tga\neffect = w.fx\nmask = w.msk\nwidth = 20\nheight = 10\n"
    "tex_width = 256\ntex_height = 128\noffset_x = 1\noffset_y = 2\nposition = 0, 0\n[/window]\n"
    "[button]\nname = b\ntexture = bn.tga\npressed = bp.tga\nlit = bl.tga\neffect = b.fx\nmask = b.msk\n"
    "width = 20\nheight = 10\ntex_width = 256\ntex_height = 128\noffset_x = 3\noffset_y = 4\n"
    "pressed_x = 5\npressed_y = 6\nlit_x = 7\nlit_y = 8\nposition = 0, 20\n[/button]\n"
    "[checkbox]\nname = c\ntexture = cf.tga\non = co.tga\neffect = c.fx\nmask = c.msk\nwidth = 20\n"
    "height = 10\ntex_width = 256\ntex_height = 128\noffset_x = 9\noffset_y = 10\non_x = 11\non_y = 12\n"
    "position = 0, 40\n[/checkbox]\n"
    "[radiogroup]\nname = g\nwidth = 30\nheight = 15\nposition = 0, 60\n"
    "[radiobutton]\nname = r\ntexture = rf.tga\non = rn.tga\non_lit = rnl.tga\noff_lit = rfl.tga\n"
    "effect = r.fx\nmask = r.msk\non_mask = ron.msk\nwidth = 20\nheight = 10\ntex_width = 256\n"
    "tex_height = 128\noffset_x = 13\noffset_y = 14\non_x = 15\non_y = 16\noff_lit_x = 17\noff_lit_y = 18\n"
    "on_lit_x = 19\non_lit_y = 20\nposition = 0, 60\n[/radiobutton]\n[/radiogroup]\n"
    "[slider]\nname = s\ntexture = st.tga\neffect = s.fx\nmask = s.msk\ntoddler = tt.tga\n"
    "toddler_effect = t.fx\ntoddler_mask = t.msk\nwidth = 20\nheight = 100\ntex_width = 256\n"
    "tex_height = 128\noffset_x = 21\noffset_y = 22\ntoddler_width = 20\ntoddler_height = 10\n"
    "toddler_tex_width = 64\ntoddler_tex_height = 32\ntoddler_offset_x = 23\ntoddler_offset_y = 24\n"
    "position = 100, 0\n[/slider]\n"
    "[textbox]\nname = t\nwidth = 200\nheight = 40\nfont = 1\nfont_lit = 2\nfont_pressed = 3\n"
    "line_space = 4\ncentered = true\ntext = Hi\nslider_name = bar\nslider_texture = bar.tga\n"
    "slider_mask = bar.msk\nslider_effect = bar.fx\ntoddler_texture = th.tga\ntoddler_mask = th.msk\n"
    "toddler_effect = th.fx\nslider_width = 10\nslider_height = 40\ns_tex_width = 32\ns_tex_height = 64\n"
    "s_offset_x = 25\ns_offset_y = 26\ntoddler_width = 10\ntoddler_height = 8\nt_tex_width = 16\n"
    "t_tex_height = 128\nt_offset_x = 27\nt_offset_y = 28\nposition = 200, 0\n[/textbox]\n"
    "[textedit]\nname = e\nwidth = 120\nheight = 16\nfont = 1\nfont_lit = 2\nsize = 7\ntext = Abc\n"
    "position = 200, 100\n[/textedit]\n"
    "[textedit]\nname = k\nwidth = 120\nheight = 16\nfont = 3\neditable = false\ngetkey = true\n"
    "console = true\n[/textedit]\n";

class EveryStateTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // Font rows 0 to 3 differ by their spacing, which names the row a widget draws with.
        std::string glyphs = "width\t128\nheight\t160\nx\t8\ny\t16\n";
        for (int i = 0; i < 160; ++i) glyphs += "g\t8\n";
        test::WriteFile("data/interface/fonts/f.fnt", glyphs);
        std::string rows;
        for (int i = 0; i < 4; ++i) rows += "font.tga interface.fx f.fnt " + std::to_string(i) + " 1\n";
        test::WriteFile("data/interface/fonts/fonts.dat", rows);
        for (const char* mask : {"w", "b", "c", "r", "ron", "s", "t", "bar", "th"})
            test::WriteFile(std::string("data/interface/masks/") + mask + ".msk", std::string(20 * 100, '\1'));
        Load("states", kEveryState);
    }
    // The image a widget draws: "<texture> <u>,<v>" with its texel origin read back from the
    // quad, after checking that the quad spans exactly its size in the texture.
    static std::string Drawn(CYWindow& w) {
        const auto& q = w.GetSourceVertices();
        const float tw = float(w.GetTexWidth()), th = float(w.GetTexHeight());
        EXPECT_FLOAT_EQ(q[2].u0 - q[0].u0, (float(w.GetWidth()) - 0.25f) / tw) << w.GetName();
        EXPECT_FLOAT_EQ(q[2].v0 - q[0].v0, (float(w.GetHeight()) - 0.25f) / th) << w.GetName();
        const std::string texture = Shown(w);
        return texture.substr(texture.find('\\') + 1) + " " + std::to_string(std::lround(q[0].u0 * tw)) + "," +
               std::to_string(std::lround(q[0].v0 * th));
    }
    // The font row a text widget draws with, by its spacing; -1 for none.
    static int FontRow(CYFont* font) { return font ? int(font->GetSpacing()) : -1; }
    template <class T>
    static T& Get(const char* name) {
        auto* w = dynamic_cast<T*>(Find(name));
        EXPECT_NE(w, nullptr) << name;
        return *w;
    }
};

TEST_F(EveryStateTest, EachWidgetKeepsTheNamesAndSizesOfItsElement) {
    struct Row {
        const char* name;
        const char* texture;
        const char* effect;
        const char* mask;
        int width, height, texWidth, texHeight;
    };
    CYSlider& slider = Get<CYSlider>("s");
    CYSlider* bar = Get<CYTextBox>("t").GetScrollBar();
    ASSERT_NE(bar, nullptr);
    const Row rows[] = {
        {"w", "interface\\w.tga", "w.fx", "w.msk", 20, 10, 256, 128},
        {"b", "interface\\bn.tga", "b.fx", "b.msk", 20, 10, 256, 128},
        {"c", "interface\\cf.tga", "c.fx", "c.msk", 20, 10, 256, 128},
        {"r", "interface\\rf.tga", "r.fx", "r.msk", 20, 10, 256, 128},
        {"g", "", "", "", 30, 15, 0, 0},
        {"s", "interface\\st.tga", "s.fx", "s.msk", 20, 100, 256, 128},
        {"s_toddler", "interface\\tt.tga", "t.fx", "t.msk", 20, 10, 64, 32},
        {"bar", "interface\\bar.tga", "bar.fx", "bar.msk", 10, 40, 32, 64},
        {"bar_toddler", "interface\\th.tga", "th.fx", "th.msk", 10, 8, 16, 128},
        {"t", "", "", "", 200, 40, 0, 0},
        {"e", "", "", "", 120, 16, 0, 0},
    };
    for (const Row& row : rows) {
        CYWindow* w = Find(row.name);
        ASSERT_NE(w, nullptr) << row.name;
        EXPECT_EQ(w->GetTextureName(), row.texture) << row.name;
        EXPECT_EQ(w->GetEffectName(), row.effect) << row.name;
        EXPECT_EQ(w->GetMaskName(), row.mask) << row.name;
        EXPECT_EQ(std::vector<int>({w->GetWidth(), w->GetHeight(), w->GetTexWidth(), w->GetTexHeight()}),
                  std::vector<int>({row.width, row.height, row.texWidth, row.texHeight}))
            << row.name;
    }
    EXPECT_EQ(Get<CYButton>("b").GetPressedTexture(), "interface\\bp.tga");
    EXPECT_EQ(Get<CYButton>("b").GetLitTexture(), "interface\\bl.tga");
    EXPECT_EQ(Get<CYRadioButton>("r").GetOnMaskName(), "ron.msk");
    EXPECT_TRUE(slider.IsVertical());
    EXPECT_EQ(slider.GetThumb(), Find("s_toddler"));
    EXPECT_EQ(bar->GetThumb(), Find("bar_toddler"));
    EXPECT_EQ(Get<CYRadioGroup>("g").GetCount(), 1);
    EXPECT_EQ(Get<CYRadioGroup>("g").GetCheckedIndex(), -1);
}

TEST_F(EveryStateTest, EveryImageStateDrawsTheTextureAndTexelsItsAttributesName) {
    auto& button = Get<CYButton>("b");
    auto& box = Get<CYCheckBox>("c");
    auto& radio = Get<CYRadioButton>("r");
    EXPECT_EQ(Drawn(Get<CYWindow>("w")), "w.tga 1,2");
    EXPECT_EQ(Drawn(Get<CYSlider>("s")), "st.tga 21,22");
    EXPECT_EQ(Drawn(*Find("s_toddler")), "tt.tga 23,24");
    EXPECT_EQ(Drawn(*Find("bar")), "bar.tga 25,26");
    EXPECT_EQ(Drawn(*Find("bar_toddler")), "th.tga 27,28");

    // Button: normal, lit under the pointer, pressed, lit after the click, normal on leaving.
    std::vector<std::string> seen{Drawn(button)};
    button.OnHoverHook(5, 25);
    seen.push_back(Drawn(button));
    button.OnButtonDownHook(0);
    seen.push_back(Drawn(button));
    button.OnButtonUpHook(0);
    seen.push_back(Drawn(button));
    button.OnLeaveHook(-100, -100);
    seen.push_back(Drawn(button));
    EXPECT_EQ(seen, (Lines{"bn.tga 3,4", "bl.tga 7,8", "bp.tga 5,6", "bl.tga 7,8", "bn.tga 3,4"}));

    // Check box: off, on, off.
    seen = {Drawn(box)};
    box.OnButtonUpHook(0);
    seen.push_back(Drawn(box));
    box.OnButtonUpHook(0);
    seen.push_back(Drawn(box));
    EXPECT_EQ(seen, (Lines{"cf.tga 9,10", "co.tga 11,12", "cf.tga 9,10"}));

    // Radio button: off, lit off under the pointer, on and lit once checked there, on when
    // the pointer leaves, lit on when it comes back, lit off when unchecked under it.
    seen = {Drawn(radio)};
    radio.OnHoverHook(5, 65);
    seen.push_back(Drawn(radio));
    radio.OnLeaveHook(-100, -100);
    seen.push_back(Drawn(radio));
    events_->pointer[0] = 5, events_->pointer[1] = 65;
    radio.OnButtonUpHook(0);
    seen.push_back(Drawn(radio));
    radio.OnLeaveHook(-100, -100);
    seen.push_back(Drawn(radio));
    radio.OnHoverHook(5, 65);
    seen.push_back(Drawn(radio));
    Get<CYRadioGroup>("g").Check(-1);
    seen.push_back(Drawn(radio));
    events_->pointer[0] = events_->pointer[1] = -100;
    Get<CYRadioGroup>("g").Check(0);
    seen.push_back(Drawn(radio));
    EXPECT_EQ(seen, (Lines{"rf.tga 13,14", "rfl.tga 17,18", "rf.tga 13,14", "rnl.tga 19,20", "rn.tga 15,16",
                           "rnl.tga 19,20", "rfl.tga 17,18", "rn.tga 15,16"}));
}

TEST_F(EveryStateTest, TextWidgetsDrawEachStateWithTheFontRowItsAttributeNames) {
    auto& box = Get<CYTextBox>("t");
    std::vector<int> rows{FontRow(box.GetCurrentFont())};
    box.OnHoverHook(210, 5);  // the pointer over the box: font_pressed
    rows.push_back(FontRow(box.GetCurrentFont()));
    box.OnButtonDownHook(0);  // pressed: font_lit
    rows.push_back(FontRow(box.GetCurrentFont()));
    box.OnLeaveHook(-100, -100);
    rows.push_back(FontRow(box.GetCurrentFont()));
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 2, 1}));
    EXPECT_TRUE(box.IsCentered());
    EXPECT_EQ(box.LineHeight(), 16 + 4);
    EXPECT_EQ(box.GetLines(), (Lines{"hi"}));

    auto& edit = Get<CYTextEdit>("e");
    rows = {FontRow(edit.GetCurrentFont())};
    edit.OnHoverHook(205, 105);
    rows.push_back(FontRow(edit.GetCurrentFont()));
    edit.OnLeaveHook(-100, -100);
    rows.push_back(FontRow(edit.GetCurrentFont()));
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(edit.GetText(), "abc");
    EXPECT_EQ(edit.GetSize(), 7);
    EXPECT_TRUE(edit.IsEditable() && !edit.IsGetKey() && !edit.IsConsole());
    auto& key = Get<CYTextEdit>("k");
    EXPECT_EQ(FontRow(key.GetCurrentFont()), 3);
    EXPECT_TRUE(!key.IsEditable() && key.IsGetKey() && key.IsConsole());
}

// Called by a window's script: replaces the screen and looks for a window of the new one.
CYWindow* g_found = nullptr;
bool g_oldAliveDuringCall = false;
void* g_oldRef = nullptr;
int Reload(lua_State*) {
    SendEvent(YEVENT_INIT_INTERFACE, reinterpret_cast<intptr_t>("second"), 0);
    SendEvent(YEVENT_FIND_WINDOW, reinterpret_cast<intptr_t>("new"), reinterpret_cast<intptr_t>(&g_found));
    g_oldAliveDuringCall = CYWindow::FromReference(g_oldRef) != nullptr;
    return 0;
}

TEST_F(LoaderTest, ScreenReplacedFromAWindowsScriptIsThereAtOnceTheOldGoesAfterTheCall) {
    g_registerExtraScriptFunctions = [](lua_State* L) { lua_register(L, "Reload", Reload); };
    test::WriteFile("data/scripts/reload.lua", "Reload()\n");
    test::WriteFile("data/interface/Data/second", "[window]\nname = new\n[/window]\n");
    Load("first", "[window]\nname = old\nscript0 = idle, reload.lua\n[window]\nname = kid\n[/window]\n[/window]\n");
    g_oldRef = Find("old")->Reference();
    g_found = nullptr;
    manager_->Update();
    EXPECT_NE(g_found, nullptr);
    EXPECT_TRUE(g_oldAliveDuringCall);
    EXPECT_EQ(CYWindow::FromReference(g_oldRef), nullptr);
    EXPECT_EQ(manager_->GetWindowCount(), 1u);
    EXPECT_EQ(Find("new"), g_found);
    EXPECT_TRUE(g_found->IsVisible());
    manager_->Update();
}

}  // namespace
