// The window layer: messages and key codes as the window procedure receives them, from the SDL
// driver (off-screen) and from scripted input on the headless driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/window/window.h"

namespace test_platform_window {

namespace {

OsInputEvent Ev(OsInputEvent::Kind kind) {
    OsInputEvent e;
    e.kind = kind;
    return e;
}

std::vector<OsMessage> Drain() {
    std::vector<OsMessage> out;
    OsMessage m;
    while (OsWindow_PeekMessage(&m)) out.push_back(m);
    return out;
}

std::vector<OsMessage> Only(const std::vector<OsMessage>& all, std::initializer_list<uint32_t> kinds) {
    std::vector<OsMessage> out;
    for (const OsMessage& m : all)
        for (uint32_t k : kinds)
            if (m.message == k) out.push_back(m);
    return out;
}

class HeadlessWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
        OsWindowDesc d;
        d.width = 800;
        d.height = 600;
        d.caption = "Game";
        w = OsWindow_Create(d);
        ASSERT_NE(w, nullptr);
        OsWindow_InjectInput(w, Ev(OsInputEvent::FocusGained));
        Drain();
    }
    void TearDown() override {
        OsWindow_SetMessageBoxHook(nullptr);
        OsWindow_Shutdown();
    }
    OsWindow* w = nullptr;
};

TEST_F(HeadlessWindow, KeysArriveAsKeyMessagesWithTheirParameters) {
    struct Case {
        int vk;
        uint32_t downMessage;
        int expectedCode;
        bool extended;
        uint32_t scan;
    };
    const Case cases[] = {
        {'A', WM_KEYDOWN, 'A', false, 0},
        {VK_LEFT, WM_KEYDOWN, VK_LEFT, true, 0},
        {VK_RCONTROL, WM_KEYDOWN, VK_CONTROL, true, 0x1D},
        {VK_LCONTROL, WM_KEYDOWN, VK_CONTROL, false, 0x1D},
        {VK_RSHIFT, WM_KEYDOWN, VK_SHIFT, false, 0x36},
        {VK_LMENU, WM_SYSKEYDOWN, VK_MENU, false, 0x38},
        {VK_F10, WM_SYSKEYDOWN, VK_F10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        OsWindow_InjectKey(w, c.vk, true);
        EXPECT_LT(OsWindow_GetKeyState(c.vk), 0);
        OsWindow_InjectKey(w, c.vk, false);
        EXPECT_GE(OsWindow_GetKeyState(c.vk), 0);
        auto msgs = Only(Drain(), {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[0].message, c.downMessage);
        EXPECT_EQ(msgs[1].message, c.downMessage + 1);  // the matching key-up
        for (const OsMessage& m : msgs) {
            EXPECT_EQ(m.window, w);
            EXPECT_EQ(m.wParam, static_cast<uint64_t>(c.expectedCode));
            EXPECT_EQ((m.lParam & KF_EXTENDED_BIT) != 0, c.extended);
            EXPECT_EQ((m.lParam >> 16) & 0xFF, c.scan);
        }
        EXPECT_EQ(msgs[0].lParam & (KF_REPEAT_BIT | KF_UP_BIT), 0);
        EXPECT_EQ(msgs[1].lParam & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT | KF_UP_BIT);
    }
}

TEST_F(HeadlessWindow, ModifierStateFollowsBothSides) {
    OsWindow_InjectKey(w, VK_LSHIFT, true);
    OsWindow_InjectKey(w, VK_RSHIFT, true);
    OsWindow_InjectKey(w, VK_LSHIFT, false);
    EXPECT_LT(OsWindow_GetKeyState(VK_SHIFT), 0);  // right shift still down
    EXPECT_LT(OsWindow_GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(OsWindow_GetKeyState(VK_LSHIFT), 0);
    OsWindow_InjectKey(w, VK_RSHIFT, false);
    EXPECT_GE(OsWindow_GetKeyState(VK_SHIFT), 0);

    EXPECT_EQ(OsWindow_GetKeyState(VK_CAPITAL) & 1, 0);
    OsWindow_InjectKey(w, VK_CAPITAL, true);
    OsWindow_InjectKey(w, VK_CAPITAL, false);
    EXPECT_EQ(OsWindow_GetKeyState(VK_CAPITAL), 1);  // toggled on, not held
}

TEST_F(HeadlessWindow, AutoRepeatMarksThePreviousStateAndControlKeysTypeCharacters) {
    OsWindow_InjectKey(w, VK_BACK, true);
    OsWindow_InjectKey(w, VK_BACK, true, true);
    OsWindow_InjectKey(w, VK_BACK, false);
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 5u);
    EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[0].lParam & KF_REPEAT_BIT, 0);
    EXPECT_EQ(msgs[1].message, WM_CHAR);
    EXPECT_EQ(msgs[1].wParam, 8u);
    EXPECT_EQ(msgs[2].message, WM_KEYDOWN);
    EXPECT_NE(msgs[2].lParam & KF_REPEAT_BIT, 0);
    EXPECT_EQ(msgs[3].message, WM_CHAR);
    EXPECT_EQ(msgs[4].message, WM_KEYUP);

    OsWindow_InjectKey(w, VK_LCONTROL, true);
    OsWindow_InjectKey(w, 'C', true);
    auto chars = Only(Drain(), {WM_CHAR});
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 3u);
}

TEST_F(HeadlessWindow, TextBecomesUtf16Characters) {
    OsWindow_InjectText(w, "a\xC3\xA9\xF0\x9F\x98\x80\xFF");  // a, e-acute, a face, a stray byte
    auto msgs = Drain();
    std::vector<uint64_t> units;
    for (const OsMessage& m : msgs) {
        EXPECT_EQ(m.message, WM_CHAR);
        units.push_back(m.wParam);
    }
    EXPECT_EQ(units, (std::vector<uint64_t>{'a', 0xE9, 0xD83D, 0xDE00, 0xFFFD}));
}

TEST_F(HeadlessWindow, TypingPressesKeysAroundCharacters) {
    OsWindow_InjectTyping(w, "Hi!\b\xC3\xA9");
    std::vector<std::pair<uint32_t, uint64_t>> got;
    for (const OsMessage& m : Drain()) got.emplace_back(m.message, m.wParam);
    const std::vector<std::pair<uint32_t, uint64_t>> expected = {
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'H'},   {WM_CHAR, 'H'},  {WM_KEYUP, 'H'}, {WM_KEYUP, VK_SHIFT},
        {WM_KEYDOWN, 'I'},      {WM_CHAR, 'i'},      {WM_KEYUP, 'I'}, {WM_CHAR, '!'},  {WM_KEYDOWN, VK_BACK},
        {WM_CHAR, 8},           {WM_KEYUP, VK_BACK}, {WM_CHAR, 0xE9},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(HeadlessWindow, LeftAltTypesNoCharactersButRightAltDoes) {
    OsWindow_InjectKey(w, VK_LMENU, true);
    OsWindow_InjectText(w, "x");
    OsWindow_InjectKey(w, VK_LMENU, false);
    OsWindow_InjectKey(w, VK_RMENU, true);
    OsWindow_InjectText(w, "@");
    auto chars = Only(Drain(), {WM_CHAR});
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<uint64_t>('@'));
}

TEST_F(HeadlessWindow, TouchesBecomePointerMessagesWithSmallIds) {
    OsWindow_InjectTouch(w, OsInputEvent::TouchDown, 9001, 10, 20);
    OsWindow_InjectTouch(w, OsInputEvent::TouchDown, 42, 30, 40);
    OsWindow_InjectTouch(w, OsInputEvent::TouchMove, 9001, 11, 21);
    OsWindow_InjectTouch(w, OsInputEvent::TouchUp, 9001, 12, 22);
    OsWindow_InjectTouch(w, OsInputEvent::TouchMove, 9001, 13, 23);  // no longer down: nothing
    OsWindow_InjectTouch(w, OsInputEvent::TouchDown, 7, 50, 60);     // takes the freed id
    auto m = Drain();
    ASSERT_EQ(m.size(), 5u);
    const uint32_t kinds[] = {WM_POINTERDOWN, WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP, WM_POINTERDOWN};
    const unsigned ids[] = {1, 2, 1, 1, 1};
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].message, kinds[i]) << i;
        EXPECT_EQ(OsLoWord(m[i].wParam), ids[i]) << i;
    }
    EXPECT_NE(OsHiWord(m[0].wParam) & POINTER_MESSAGE_FLAG_PRIMARY, 0u);
    EXPECT_EQ(OsHiWord(m[1].wParam) & POINTER_MESSAGE_FLAG_PRIMARY, 0u);
    EXPECT_NE(OsHiWord(m[2].wParam) & POINTER_MESSAGE_FLAG_INCONTACT, 0u);
    EXPECT_EQ(OsHiWord(m[3].wParam) & POINTER_MESSAGE_FLAG_INCONTACT, 0u);
    EXPECT_EQ(m[2].lParam, OsMakeLParam(11, 21));
}

TEST_F(HeadlessWindow, AltF4AndAltEnterGoThroughTheSystemCommands) {
    OsWindow_InjectKey(w, VK_LMENU, true);
    OsWindow_InjectKey(w, VK_RETURN, true);
    OsWindow_InjectKey(w, VK_F4, true);
    std::vector<OsMessage> seen;
    for (int pass = 0; pass < 3; ++pass)
        for (const OsMessage& m : Drain()) {
            seen.push_back(m);
            OsWindow_DefaultProc(m);
        }
    auto commands = Only(seen, {WM_SYSCOMMAND, WM_CLOSE});
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].wParam, SC_KEYMENU);
    EXPECT_EQ(commands[0].lParam, 13);
    EXPECT_EQ(commands[1].wParam, SC_CLOSE);
    EXPECT_EQ(commands[2].message, WM_CLOSE);
    EXPECT_EQ(commands[2].window, w);
    auto f4 = Only(seen, {WM_SYSKEYDOWN});
    ASSERT_EQ(f4.size(), 3u);
    EXPECT_NE(f4[2].lParam & KF_ALTDOWN_BIT, 0);
}

TEST_F(HeadlessWindow, MouseMessagesCarryClientPositionAndButtons) {
    OsWindow_InjectMouseMove(w, 10, 20);
    OsWindow_InjectMouseButton(w, 1, true, 10, 20);
    OsWindow_InjectMouseButton(w, 2, true, -5, 30);  // captured drags may leave the client area
    OsWindow_InjectMouseButton(w, 1, false, 11, 21);
    OsWindow_InjectMouseButton(w, 5, true, 1, 2);
    OsWindow_InjectWheel(w, -1);
    auto m = Drain();
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(OsLoWordSigned(m[0].lParam), 10);
    EXPECT_EQ(OsHiWordSigned(m[0].lParam), 20);
    EXPECT_EQ(m[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(m[1].wParam, MK_LBUTTON);
    EXPECT_EQ(m[2].message, WM_RBUTTONDOWN);
    EXPECT_EQ(m[2].wParam, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(OsLoWordSigned(m[2].lParam), -5);
    EXPECT_EQ(m[3].message, WM_LBUTTONUP);
    EXPECT_EQ(m[3].wParam, MK_RBUTTON);
    EXPECT_EQ(m[4].message, WM_XBUTTONDOWN);
    EXPECT_EQ(OsHiWord(m[4].wParam), XBUTTON2);
    EXPECT_EQ(m[5].message, WM_MOUSEWHEEL);
    EXPECT_EQ(OsHiWordSigned(static_cast<int64_t>(m[5].wParam)), -WHEEL_DELTA);
    EXPECT_LT(static_cast<int32_t>(m[5].wParam), 0);
    EXPECT_LT(OsWindow_GetKeyState(VK_RBUTTON), 0);
}

TEST_F(HeadlessWindow, FocusLossDeactivatesAndForgetsHeldKeys) {
    OsWindow_InjectKey(w, VK_LMENU, true);
    Drain();
    OsWindow_InjectInput(w, Ev(OsInputEvent::FocusLost));
    auto m = Drain();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].message, WM_NCACTIVATE);
    EXPECT_EQ(m[1].message, WM_ACTIVATE);
    EXPECT_EQ(m[1].wParam, 0u);
    EXPECT_EQ(m[1].lParam, 0);
    EXPECT_EQ(m[2].message, WM_ACTIVATEAPP);
    EXPECT_EQ(m[2].wParam, 0u);
    EXPECT_EQ(m[3].message, WM_KILLFOCUS);
    EXPECT_FALSE(OsWindow_HasFocus(w));
    EXPECT_GE(OsWindow_GetKeyState(VK_MENU), 0);

    OsWindow_InjectInput(w, Ev(OsInputEvent::FocusGained));
    m = Drain();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(m[2].message, WM_ACTIVATE);
    EXPECT_EQ(m[2].wParam, WA_ACTIVE);
    EXPECT_EQ(m[3].message, WM_SETFOCUS);
}

TEST_F(HeadlessWindow, GeometryChangesComeBackAsSizeMessages) {
    OsHeadless_SetDisplay(OsDisplayInfo{1366, 768, 60});
    OsWindow_SetClientSize(w, 320, 200);
    auto sizes = Only(Drain(), {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(sizes[0].lParam, OsMakeLParam(320, 200));

    ASSERT_TRUE(OsWindow_SetFullscreen(w, true));
    EXPECT_TRUE(OsWindow_IsFullscreen(w));
    sizes = Only(Drain(), {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, OsMakeLParam(1366, 768));
    ASSERT_TRUE(OsWindow_SetFullscreen(w, false));
    Drain();
    int cw = 0, ch = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 200);

    OsWindow_Minimise(w);
    sizes = Only(Drain(), {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(OsWindow_IsMinimised(w));
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60});
}

TEST_F(HeadlessWindow, ProcedureGetsDispatchedMessagesAndDestroy) {
    std::vector<uint32_t> got;
    OsWindowDesc d;
    d.proc = [&](const OsMessage& m) -> int64_t {
        got.push_back(m.message);
        return 7;
    };
    OsWindow* second = OsWindow_Create(d);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(OsWindow_Main(), w);
    OsWindow_InjectKey(second, 'Q', true);
    OsWindow_PostQuit(3);
    int quits = 0;
    OsMessage m;
    while (OsWindow_PeekMessage(&m)) {
        if (m.window == nullptr) {
            EXPECT_EQ(m.message, WM_QUIT);
            EXPECT_EQ(m.wParam, 3u);
            ++quits;
        } else if (m.window == second) {
            EXPECT_EQ(OsWindow_DispatchMessage(m), 7);
        }
    }
    EXPECT_EQ(quits, 1);
    OsWindow_InjectKey(second, 'Q', false);  // still queued when the window goes
    OsWindow_Destroy(second);
    EXPECT_EQ(got, (std::vector<uint32_t>{WM_SHOWWINDOW, WM_KEYDOWN, WM_DESTROY}));
    EXPECT_TRUE(Only(Drain(), {WM_KEYUP}).empty());
}

TEST_F(HeadlessWindow, ClipboardCursorAndMessageBox) {
    EXPECT_FALSE(OsClipboard_HasText());
    EXPECT_EQ(OsClipboard_GetText(), "");
    EXPECT_TRUE(OsClipboard_SetText("caf\xC3\xA9"));
    EXPECT_TRUE(OsClipboard_HasText());
    EXPECT_EQ(OsClipboard_GetText(), "caf\xC3\xA9");
    EXPECT_TRUE(OsClipboard_SetText(""));
    EXPECT_FALSE(OsClipboard_HasText());

    OsCursor_SetShape(OsCursorShape::Hand);
    OsCursor_SetVisible(false);
    EXPECT_EQ(OsCursor_GetShape(), OsCursorShape::Hand);
    EXPECT_FALSE(OsCursor_IsVisible());

    std::string seen;
    OsWindow_SetMessageBoxHook([&](const std::string& caption, const std::string& text) {
        seen = caption + "|" + text;
        return IDCANCEL;
    });
    EXPECT_EQ(OsWindow_MessageBox(OsWindow_GetCaption(w), "Hello"), IDCANCEL);
    EXPECT_EQ(seen, "Game|Hello");
}

// The SDL driver on SDL's off-screen video driver: a real SDL window, events pushed into SDL's queue.
class SdlWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        if (!OsWindow_Init(OsWindow_SdlDriver(), &error)) GTEST_SKIP() << "no SDL video: " << error;
        OsWindowDesc d;
        d.width = 640;
        d.height = 360;
        d.caption = "Off-screen";
        w = OsWindow_Create(d, &error);
        ASSERT_NE(w, nullptr) << error;
        Drain();
    }
    void TearDown() override { OsWindow_Shutdown(); }

    Uint32 Id() { return SDL_GetWindowID(static_cast<SDL_Window*>(OsWindow_NativeHandle(w))); }

    void PushKey(Uint32 type, SDL_Scancode sc, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = Id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    OsWindow* w = nullptr;
};

TEST_F(SdlWindow, CreatesAndReportsItsWindow) {
    EXPECT_EQ(OsWindow_Main(), w);
    EXPECT_NE(OsWindow_NativeHandle(w), nullptr);
    int cw = 0, ch = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 360);
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    EXPECT_TRUE(OsWindow_SetIcon(w, pixels, 2, 2));
    EXPECT_FALSE(OsWindow_SetIcon(w, nullptr, 2, 2));
    OsWindow_SetCaption(w, "Renamed");
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(OsWindow_NativeHandle(w))), "Renamed");
    OsWindow_SetClientSize(w, 320, 200);
    auto sizes = Only(Drain(), {WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().lParam, OsMakeLParam(320, 200));
    OsDisplayInfo info;
    EXPECT_TRUE(OsWindow_GetDisplayInfo(&info));
    EXPECT_GT(info.width, 0);
    OsWindow_Destroy(w);
    EXPECT_EQ(OsWindow_Main(), nullptr);
}

TEST_F(SdlWindow, SdlEventsBecomeWindowMessages) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RCTRL, SDLK_RCTRL);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON);

    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = Id();
    SDL_strlcpy(t.text.text, "\xC3\xA9", sizeof(t.text.text));
    SDL_PushEvent(&t);

    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.windowID = Id();
    b.button.button = SDL_BUTTON_RIGHT;
    b.button.state = SDL_PRESSED;
    b.button.x = 33;
    b.button.y = 44;
    SDL_PushEvent(&b);

    SDL_Event wh{};
    wh.type = SDL_MOUSEWHEEL;
    wh.wheel.windowID = Id();
    wh.wheel.y = 1;
    wh.wheel.preciseY = 1.0f;
    SDL_PushEvent(&wh);

    SDL_Event c{};
    c.type = SDL_WINDOWEVENT;
    c.window.windowID = Id();
    c.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&c);

    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);

    SDL_Event f{};  // a touch in the middle of the window, and the mouse press made up from it
    f.type = SDL_FINGERDOWN;
    f.tfinger.windowID = Id();
    f.tfinger.fingerId = 5;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    SDL_PushEvent(&f);
    SDL_Event fm{};
    fm.type = SDL_MOUSEBUTTONDOWN;
    fm.button.windowID = Id();
    fm.button.which = SDL_TOUCH_MOUSEID;
    fm.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&fm);

    auto m = Only(Drain(), {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_MOUSEWHEEL,
                            WM_CLOSE, WM_QUIT, WM_POINTERDOWN});
    ASSERT_EQ(m.size(), 10u);
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    EXPECT_EQ(m[0].wParam, static_cast<uint64_t>('A'));
    EXPECT_EQ(m[1].wParam, static_cast<uint64_t>(VK_CONTROL));
    EXPECT_NE(m[1].lParam & KF_EXTENDED_BIT, 0);
    EXPECT_EQ(m[2].message, WM_KEYUP);
    EXPECT_EQ(m[3].wParam, static_cast<uint64_t>(VK_OEM_1));
    EXPECT_EQ(m[4].message, WM_CHAR);
    EXPECT_EQ(m[4].wParam, 0xE9u);
    EXPECT_EQ(m[5].message, WM_RBUTTONDOWN);
    EXPECT_EQ(m[5].lParam, OsMakeLParam(33, 44));
    EXPECT_EQ(m[6].message, WM_MOUSEWHEEL);
    EXPECT_EQ(OsHiWordSigned(static_cast<int64_t>(m[6].wParam)), WHEEL_DELTA);
    EXPECT_EQ(m[7].message, WM_CLOSE);
    EXPECT_EQ(m[7].window, w);
    EXPECT_EQ(m[8].message, WM_QUIT);
    EXPECT_EQ(m[8].window, nullptr);
    EXPECT_EQ(m[9].message, WM_POINTERDOWN);
    EXPECT_EQ(m[9].lParam, OsMakeLParam(320, 180));
}

TEST_F(SdlWindow, ScriptedInputTakesTheSamePath) {
    OsWindow_InjectKey(w, VK_ESCAPE, true);
    auto m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    EXPECT_EQ(m[0].wParam, static_cast<uint64_t>(VK_ESCAPE));
    EXPECT_EQ(m[1].message, WM_CHAR);
    EXPECT_EQ(m[1].wParam, 27u);
}

TEST_F(SdlWindow, ClipboardRoundTrip) {
    if (!OsClipboard_SetText("zorvant clipboard")) GTEST_SKIP() << "no clipboard: " << SDL_GetError();
    if (!OsClipboard_HasText()) GTEST_SKIP() << "clipboard does not keep text here";
    EXPECT_EQ(OsClipboard_GetText(), "zorvant clipboard");
}

}  // namespace

}  // namespace test_platform_window
