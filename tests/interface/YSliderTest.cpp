// Sliders: orientation and the thumb's fit, the value set by scripts and recomputed from
// the thumb's whole-unit position, dragging, and clicks on the track.
#include "interface/YSlider.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/YCommandManager.h"
#include "render/RenderTestSupport.h"

namespace {

int32_t g_cursorX = 15;          // the pointer
int32_t g_cursorY = 0;
std::vector<std::string> g_moved;  // event 36 as "<name> <position>"

class SliderTest : public rtest::RecordingRendererTest {
protected:
    void SetUp() override {
        RecordingRendererTest::SetUp();
        LoadCommands();
        g_moved.clear();
        g_cursorX = 15;
        listener_.SubscribeOnce(YEVENT_GET_CURSOR_POS, nullptr, [](void*, intptr_t a, intptr_t b) {
            *reinterpret_cast<int32_t*>(a) = g_cursorX, *reinterpret_cast<int32_t*>(b) = g_cursorY;
        });
        listener_.SubscribeOnce(YEVENT_SLIDER_MOVED, nullptr, [](void*, intptr_t a, intptr_t b) {
            g_moved.push_back(reinterpret_cast<const char*>(a) + (" " + std::to_string(*reinterpret_cast<float*>(b))));
        });
        test::WriteFile("data/scripts/idle.lua", "");
        handler_.AddState("idle", "idle.lua");
        handler_.SetName("interface");
        g_commandManager->Register(&handler_);
    }
    void TearDown() override {
        listener_.UnsubscribeAll();
        DestroyCommands();
        RecordingRendererTest::TearDown();
    }
    // A track of w x h at (10, 20) with a thumb of tw x th, loaded.
    static std::unique_ptr<CYSlider> Make(int w, int h, int tw, int th) {
        auto s = std::make_unique<CYSlider>("s", "", "", "", w, h, 0, 0, 0, 0, "", "", "", tw, th, 0, 0, 0, 0);
        EXPECT_EQ(s->Load(), S_OK);
        s->SetPosition(10.0f, 20.0f);
        return s;
    }
    CYEventListener listener_;
    CYScriptHandler handler_{nullptr};
};

TEST_F(SliderTest, OrientationAndTheThumbsFit) {
    EXPECT_TRUE(Make(20, 100, 20, 20)->IsVertical() && Make(100, 100, 100, 20)->IsVertical());
    EXPECT_EQ(Make(100, 20, 20, 20)->IsVertical(), false);
    YInterfaceElement e;
    e.attributes = {{"name", {"x"}}, {"width", {"20"}}, {"height", {"50"}}, {"toddler_width", {"30"}}};
    EXPECT_EQ(BuildSlider(e), nullptr);
    EXPECT_EQ(rtest::LogCount("Toddler size incompatible with slider\n"), 1);
}

TEST_F(SliderTest, ValueIsClampedAndRecomputedFromTheThumbsWholeUnitPosition) {
    auto s = Make(20, 100, 20, 20);  // travel 80
    s->SetPosition(0.5f);
    EXPECT_EQ(s->GetThumb()->GetY(), 60.0f);
    s->SetPosition(0.33f);  // thumb at trunc(46.4) = 46
    EXPECT_FLOAT_EQ(s->GetSliderPosition(), 26.0f / 80.0f);
    s->SetPosition(1.5f);
    EXPECT_EQ(s->GetThumb()->GetY(), 100.0f);
    EXPECT_EQ(g_moved.back(), "s 1.000000");
    const YCommand& last = handler_.Commands().front();
    EXPECT_EQ(last.command + " " + last.args[0] + " " + last.args[1], "move_slider s 1.000000");
    s->SetPosition(0.0f, 0.0f);  // moving the track moves the thumb and reports again
    EXPECT_EQ(s->GetThumb()->GetY(), 80.0f);
    EXPECT_EQ(s->GetSliderPosition(), 1.0f);
    // The whole-unit thumb coordinate against a track at 20.5: a little before the start.
    s->SetPosition(10.0f, 20.5f);
    s->SetPosition(0.0f);
    EXPECT_FLOAT_EQ(s->GetSliderPosition(), -0.5f / 80.0f);
    const YCommand& start = handler_.Commands().front();
    EXPECT_EQ(start.command + " " + start.args[0] + " " + start.args[1], "move_slider s -0.006250");
    auto full = Make(20, 100, 20, 100);  // no travel: a defined value
    full->SetPosition(1.0f);
    EXPECT_EQ(full->GetSliderPosition(), 0.0f);
}

TEST_F(SliderTest, LeftDragFollowsThePointerWithinTheTrackUntilTheLeftRelease) {
    auto s = Make(20, 100, 20, 20);
    CYToddler* thumb = s->GetThumb();
    g_cursorY = 25;
    thumb->OnMouseButtonDown(1);
    EXPECT_FALSE(thumb->IsDragging());
    thumb->OnMouseButtonDown(0);
    ASSERT_TRUE(thumb->IsDragging());
    const size_t before = handler_.Commands().size();
    SendEvent(YEVENT_MOUSE_MOVE, 99, 45);  // grabbed 5 below the thumb's top
    EXPECT_EQ(thumb->GetY(), 40.0f);
    SendEvent(YEVENT_MOUSE_MOVE, 15, 500);
    EXPECT_EQ(s->GetSliderPosition(), 1.0f);
    EXPECT_EQ(handler_.Commands().size(), before + 2);  // one per move
    SendEvent(YEVENT_MOUSE_UP, 1, 0);
    EXPECT_TRUE(thumb->IsDragging());
    SendEvent(YEVENT_MOUSE_UP, 0, 0);
    SendEvent(YEVENT_MOUSE_MOVE, 15, 25);
    EXPECT_EQ(s->GetSliderPosition(), 1.0f);
    thumb->OnMouseButtonDown(0);
    s.reset();  // deleted mid-drag: the pointer no longer reaches it
    SendEvent(YEVENT_MOUSE_MOVE, 15, 25);
}

TEST_F(SliderTest, OnlyALeftReleaseEndsADragNotTheThumbsDeactivation) {
    auto s = Make(20, 100, 20, 20);
    CYToddler* thumb = s->GetThumb();
    s->SetActive(true);
    g_cursorY = 25;
    thumb->OnMouseButtonDown(0);
    s->SetActive(false);
    EXPECT_TRUE(thumb->IsDragging());
    SendEvent(YEVENT_MOUSE_MOVE, 15, 45);
    EXPECT_EQ(thumb->GetY(), 40.0f);
    SendEvent(YEVENT_MOUSE_UP, 0, 0);
    EXPECT_FALSE(thumb->IsDragging());
}

TEST_F(SliderTest, TrackClickCentresTheThumbOnThePointerButNotOnTheThumb) {
    auto s = Make(20, 100, 20, 20);
    g_cursorY = 90;
    s->OnMouseButtonDown(0);
    EXPECT_EQ(s->GetThumb()->GetY(), 80.0f);
    EXPECT_FLOAT_EQ(s->GetSliderPosition(), 0.75f);
    g_cursorY = 85;  // on the thumb
    s->OnMouseButtonDown(0);
    EXPECT_EQ(s->GetThumb()->GetY(), 80.0f);
}

// Both orientations: a 20 x 100 (vertical) or 100 x 20 (horizontal) track at (10, 20) with a
// 20 x 20 thumb; the pointer is put at a distance along the axis from the track's start, in
// the middle across it.
struct Orientation {
    bool vertical;
    std::unique_ptr<CYSlider> Make() const {
        auto s = std::make_unique<CYSlider>("s", "", "", "", vertical ? 20 : 100, vertical ? 100 : 20, 0, 0, 0, 0, "",
                                            "", "", 20, 20, 0, 0, 0, 0);
        EXPECT_EQ(s->Load(), S_OK);
        s->SetPosition(10.0f, 20.0f);
        return s;
    }
    void PointAt(int along) const {
        g_cursorX = vertical ? 20 : 10 + along;
        g_cursorY = vertical ? 20 + along : 30;
    }
    void Drag(int along) const {
        PointAt(along);
        SendEvent(YEVENT_MOUSE_MOVE, g_cursorX, g_cursorY);
    }
    // The thumb's corner along the axis, from the track's start.
    static float Along(const CYSlider& s) {
        return s.IsVertical() ? s.GetThumb()->GetY() - 20.0f : s.GetThumb()->GetX() - 10.0f;
    }
    // Within the track's travel, and not moved across the axis.
    static bool OnTrack(const CYSlider& s) {
        const float along = Along(s);
        const float x = 10.0f + (s.IsVertical() ? 0.0f : along), y = 20.0f + (s.IsVertical() ? along : 0.0f);
        return s.GetThumb()->GetX() == x && s.GetThumb()->GetY() == y && along >= 0.0f && along <= 80.0f;
    }
};

TEST_F(SliderTest, DraggedPastEitherEndTheThumbStaysOnTheTrackInBothOrientations) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const Orientation o{vertical};
        auto s = o.Make();
        ASSERT_EQ(s->IsVertical(), vertical);
        o.PointAt(5);  // on the thumb, 5 from its start
        s->GetThumb()->OnMouseButtonDown(0);
        ASSERT_TRUE(s->GetThumb()->IsDragging());
        o.Drag(45);
        EXPECT_EQ(o.Along(*s), 40.0f);
        EXPECT_FLOAT_EQ(s->GetSliderPosition(), 0.5f);
        for (int far : {500, 81 + 5, 100000}) {  // past the end, by one unit or many
            o.Drag(far);
            EXPECT_EQ(o.Along(*s), 80.0f) << far;
            EXPECT_TRUE(o.OnTrack(*s)) << far;
            EXPECT_EQ(s->GetSliderPosition(), 1.0f) << far;
        }
        EXPECT_EQ(g_moved.back(), "s 1.000000");
        for (int far : {-500, -1 + 5, -100000}) {  // past the start
            o.Drag(far);
            EXPECT_EQ(o.Along(*s), 0.0f) << far;
            EXPECT_TRUE(o.OnTrack(*s)) << far;
            EXPECT_EQ(s->GetSliderPosition(), 0.0f) << far;
        }
        EXPECT_EQ(g_moved.back(), "s 0.000000");
        SendEvent(YEVENT_MOUSE_UP, 0, 0);
        EXPECT_FALSE(s->GetThumb()->IsDragging());
    }
}

TEST_F(SliderTest, ValuesAndTrackClicksAreHeldToTheTrackInBothOrientations) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const Orientation o{vertical};
        auto s = o.Make();
        for (float value : {1.5f, 1.0f, 1e9f}) {
            s->SetPosition(value);
            EXPECT_EQ(o.Along(*s), 80.0f);
            EXPECT_EQ(s->GetSliderPosition(), 1.0f);
        }
        for (float value : {-0.5f, 0.0f, -1e9f}) {
            s->SetPosition(value);
            EXPECT_EQ(o.Along(*s), 0.0f);
            EXPECT_EQ(s->GetSliderPosition(), 0.0f);
        }
        o.PointAt(99);  // a click at the far end centres the thumb there, held to the track
        s->OnMouseButtonDown(0);
        EXPECT_EQ(o.Along(*s), 80.0f);
        EXPECT_TRUE(o.OnTrack(*s));
        EXPECT_EQ(s->GetSliderPosition(), 1.0f);
        o.PointAt(0);  // and at the near end
        s->OnMouseButtonDown(0);
        EXPECT_EQ(o.Along(*s), 0.0f);
        EXPECT_TRUE(o.OnTrack(*s));
        EXPECT_EQ(s->GetSliderPosition(), 0.0f);
        o.PointAt(50);  // in the middle: centred on the pointer
        s->OnMouseButtonDown(0);
        EXPECT_EQ(o.Along(*s), 40.0f);
        EXPECT_FLOAT_EQ(s->GetSliderPosition(), 0.5f);
    }
}

}  // namespace
