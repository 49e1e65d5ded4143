// The walk: the real game started at its home menu and walked from room to room with real input
// only (the mouse at the drawn buttons, keys, the pad through its stick and buttons), once with the
// mouse and once with the pad, each walk in parts (the menus, a run's rooms, the codex's pages). From
// every room it reaches it tries every button and key, and checks that nothing aborts, that a way
// leads back to the home menu and that the pause room can be left.
// Then runs started from the menu, the deck room, a challenge and the daily challenge are paused,
// continued, played through a round, won or lost, and their recap left. The graph walked is printed.
// Two steps are not input: the walk plays as a player whose progress holds every medal and level,
// and a run is ended by taking its lives (a lost run) or by setting it at its final round before its
// pile is dropped (a won run), where playing it out would take thirteen rounds.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "platform/window/codes.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "tests/shell/spawn_catcher.h"

namespace e2e_game_walk {

namespace {

constexpr int kVkF5 = VK_F1 + 4;

const char* const kRoomNames[] = {"Loading",
                                  "Home",
                                  "Recap",
                                  "Arena",
                                  "Inventory",
                                  "RoundEnd",
                                  "Shop",
                                  "ArenaView",
                                  "PassiveShop",
                                  "Pause",
                                  "Settings",
                                  "TitleCard",
                                  "Empty",
                                  "DeckEdit",
                                  "Credits",
                                  "Unlocks",
                                  "Unlocks_Child_0",
                                  "Unlocks_Child_1",
                                  "Unlocks_Child_2",
                                  "Unlocks_Child_3",
                                  "Unlocks_Child_4",
                                  "Unlocks_Child_5"};

// Buttons the walk leaves alone, and why: each restarts the runner or wipes the player's data,
// which ends the walk rather than leading anywhere.
const std::map<std::string, std::string> kLeftAlone = {
    {"B_Save0Switch", "switches the save slot (a restart)"},
    {"B_Save1Switch", "switches the save slot (a restart)"},
    {"B_Save2Switch", "switches the save slot (a restart)"},
    {"B_ConfirmDeleteData", "deletes the player's data (a restart)"},
    {"B_Quit", "ends the game (tried once, last)"},
};

// One input: a click (mouse) or the cursor and face1 (pad) on the n-th visible instance of a button
// object; a key; a pad button; or the run's pile dropped into the arena.
struct Action {
    enum Kind { Button, Key, Pad, Trigger, Drop, Lose, Win } kind = Key;
    std::string object;
    int ordinal = 0;
    int code = 0;
    std::string Name() const {
        switch (kind) {
            case Button:
                return object + (ordinal ? "#" + std::to_string(ordinal) : "");
            case Key:
                return code == VK_ESCAPE  ? "Esc"
                       : code == VK_SPACE ? "Space"
                       : code == kVkF5    ? "F5"
                                          : std::string("key ") + static_cast<char>(code);
            case Pad:
                switch (code) {
                    case SDL_CONTROLLER_BUTTON_B:
                        return "pad B";
                    case SDL_CONTROLLER_BUTTON_X:
                        return "pad X";
                    case SDL_CONTROLLER_BUTTON_Y:
                        return "pad Y";
                    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
                        return "pad LB";
                    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
                        return "pad RB";
                    case SDL_CONTROLLER_BUTTON_START:
                        return "pad Start";
                    default:
                        return "pad " + std::to_string(code);
                }
            case Trigger:
                return "pad LT";
            case Drop:
                return "drop the pile";
            case Lose:
                return "lose the run";
            case Win:
                return "win the run";
        }
        return "?";
    }
};
Action ButtonAction(const std::string& object, int ordinal = 0) {
    Action a;
    a.kind = Action::Button;
    a.object = object;
    a.ordinal = ordinal;
    return a;
}
Action KeyAction(int vk) {
    Action a;
    a.kind = Action::Key;
    a.code = vk;
    return a;
}
Action PadAction(int button) {
    Action a;
    a.kind = Action::Pad;
    a.code = button;
    return a;
}
Action KindAction(Action::Kind kind) {
    Action a;
    a.kind = kind;
    return a;
}

// A part of the walk, so that ctest runs the parts side by side: the nodes whose every action it
// tries, and its entries, each with its path from the home menu (real input: the step and the node
// it leads to). Together the parts try every node the walk reaches.
struct WalkPart {
    std::set<std::string> nodes;
    std::vector<std::pair<std::string, std::vector<std::pair<Action, std::string>>>> entries;

    static const WalkPart kMenus, kRun, kCodexFirst, kCodexLast;
    static bool Walked(const std::string& node) {
        for (const WalkPart* part : {&kMenus, &kRun, &kCodexFirst, &kCodexLast})
            if (part->nodes.count(node)) return true;
        return false;
    }
};
const std::vector<std::pair<Action, std::string>> kIntoTheArena = {{ButtonAction("B_NewGame"), "Home/Launch"},
                                                                   {ButtonAction("B_Start"), "Arena"}};
std::vector<std::pair<Action, std::string>> IntoTheCodex(const char* page = nullptr,
                                                         const char* node = nullptr) {
    std::vector<std::pair<Action, std::string>> path = kIntoTheArena;
    path.push_back({ButtonAction("B_Wiki"), "Unlocks"});
    if (page) path.push_back({ButtonAction(page), node});
    return path;
}
const WalkPart WalkPart::kMenus = {
    {"Home", "Home/Launch", "Home/Challenges", "Settings", "TitleCard", "Credits", "Pause"}, {{"Home", {}}}};
const WalkPart WalkPart::kRun = {
    {"Arena", "Arena/PileSpent", "Arena/RunOver", "ArenaView", "Inventory", "Pause/RunKept", "RoundEnd",
     "RoundEnd/DoorOpen", "Shop", "Recap", "DeckEdit"},
    {{"Arena", kIntoTheArena}}};
const WalkPart WalkPart::kCodexFirst = {{"Unlocks", "Unlocks_Child_0", "Unlocks_Child_1", "Unlocks_Child_2"},
                                        {{"Unlocks", IntoTheCodex()}}};
const WalkPart WalkPart::kCodexLast = {{"Unlocks_Child_3", "Unlocks_Child_4", "Unlocks_Child_5"},
                                       {{"Unlocks_Child_3", IntoTheCodex("B_Page5Wiki", "Unlocks_Child_3")}}};

// The alpha of a button that holds back the clicks of a run come from another room.
constexpr double kHeldBackAlpha = 0.4;

struct Target {
    std::string object;
    int ordinal;
    int x, y;
};

class GameWalk : public ::testing::Test {
  protected:
    // The store page and the community link go to the platform's opener: none is started here.
    void SetUp() override { opener.emplace(); }
    void TearDown() override {
        h.reset();
        clock.reset();
        opener.reset();
    }

    // The game from its start, through the loading screen, to the home menu.
    // On the real device (drawn) the window's pictures can be read back.
    void Start(bool drawn = false) {
        h.reset();
        clock = std::make_unique<GameSteps_FixedClock>(11u, 2027, 1, 2);
        h = std::make_unique<E2EHarness>(ContentGame_RealGame(drawn));
        ASSERT_TRUE(h->Start()) << Tail();
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 4000)) << Tail();
        GameSteps_Pad::FocusWindow();
        h->RunFrames(2);
    }

    std::string Tail() const {
        std::string all;
        if (!h) return all;
        const std::vector<std::string>& lines = h->ConsoleLines();
        for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
            all += lines[i] + "\n";
        return all;
    }
    bool Aborted() const { return h->ConsoleHas("ERROR in action number") || !h->Running(); }

    // The room, and for the home menu its page.
    std::string Node() const {
        const int32_t room = h->CurrentRoom();
        std::string name = room >= 0 && room < 22 ? kRoomNames[room] : "room " + std::to_string(room);
        // A run's end screen, a round's arena with its pile spent and the round's end with its door
        // shown are places of their own: their ways on open there.
        if (room == game::Arena && Find(Targets(), "B_EndGame")) return name + "/RunOver";
        if (room == game::Arena && PileLength() == 0) return name + "/PileSpent";
        if (room == game::RoundEnd && Find(Targets(), "B_AccessShop")) return name + "/DoorOpen";
        if (room == game::Pause && Find(Targets(), "B_ContinueGame")) return name + "/RunKept";
        if (room == game::Home) {
            if (h->InstanceCount("B_Start") > 0) return name + "/Launch";
            if (h->InstanceCount("B_Challenge_1") > 0) return name + "/Challenges";
        }
        return name;
    }

    // The buttons the room shows now: active and visible instances of the button objects whose
    // centre lies on the screen, each with its place among the visible instances of its object.
    std::vector<Target> Targets() const {
        std::vector<Target> out;
        std::map<std::string, int> seen;
        for (CInstance* inst : h->Instances()) {
            const std::string name = inst->object ? inst->object->name : "";
            if (!GameSteps_Descends(inst, game::ButtonTemplate) && name != "B_Discord") continue;
            if (h->InstanceReal(inst, "visible") == 0) continue;
            const double l = h->InstanceReal(inst, "bbox_left"), r = h->InstanceReal(inst, "bbox_right");
            const double t = h->InstanceReal(inst, "bbox_top"), b = h->InstanceReal(inst, "bbox_bottom");
            const int x = static_cast<int>((l + r) / 2), y = static_cast<int>((t + b) / 2);
            if (!(x > 0 && x < 1920 && y > 0 && y < 1080)) continue;
            out.push_back({name, seen[name]++, x, y});
        }
        return out;
    }
    const Target* Find(const std::vector<Target>& targets, const std::string& object, int ordinal = 0) const {
        for (const Target& t : targets)
            if (t.object == object && t.ordinal == ordinal) return &t;
        return nullptr;
    }

    // The pointer on (x, y) and its click: the mouse moved there (a move hands the game to the
    // mouse) and clicked, or the pad's cursor steered there and face1 pressed.
    void PointAndClick(int x, int y) {
        if (pad) {
            pad->SteerCursor(*h, x, y);
            pad->Press(*h, SDL_CONTROLLER_BUTTON_A);
        } else {
            int wx = 0, wy = 0;
            MouseTo(x, y, &wx, &wy);
            h->Click(wx, wy);
        }
        h->RunFrames(3);
    }

    // The mouse moved onto the room's point (x, y), arriving from 30 pixels to its left; the window's
    // point it rests on goes to *wx, *wy.
    void MouseTo(int x, int y, int* wx = nullptr, int* wy = nullptr) {
        // The window's pixels meet the room through the view, which the display settings change:
        // two points of the window tell where the room's point lies.
        CInstance* any = h->FirstInstance("GlobalManager");
        auto at = [&](int px, int py, double* rx, double* ry) {
            h->MouseMove(px, py);
            h->RunFrames(2);  // the room's mouse position follows a frame later
            *rx = h->InstanceReal(any, "mouse_x");
            *ry = h->InstanceReal(any, "mouse_y");
        };
        double ax, ay, bx, by;
        at(200, 200, &ax, &ay);
        at(1000, 800, &bx, &by);
        const double sx = (bx - ax) / 800, sy = (by - ay) / 600;
        const int px = sx > 0 ? static_cast<int>(std::lround(200 + (x - ax) / sx)) : x;
        const int py = sy > 0 ? static_cast<int>(std::lround(200 + (y - ay) / sy)) : y;
        h->MouseMove(px - 30, py);
        h->RunFrames(1);
        h->MouseMove(px, py);
        h->RunFrames(1);
        if (wx) *wx = px;
        if (wy) *wy = py;
    }

    // The texts the next frame draws, markup included, with their boxes on the screen.
    std::vector<DrawProbeText> DrawnTexts() {
        std::vector<DrawProbeText> seen;
        DrawProbe_Install(
            [](const DrawProbeText& t, void* user) {
                if (t.onScreen) static_cast<std::vector<DrawProbeText>*>(user)->push_back(t);
            },
            &seen, false);
        h->RunFrames(1);
        DrawProbe_Remove();
        return seen;
    }
    static bool Has(const std::vector<DrawProbeText>& texts, const std::string& text) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const DrawProbeText& t) { return t.text == text; });
    }
    static std::string All(const std::vector<DrawProbeText>& texts) {
        std::string s;
        for (const DrawProbeText& t : texts) s += "  [" + t.text + "]\n";
        return s;
    }

    // A tray of shelves: two upright posts standing below y top within the screen's width (not the
    // room's side walls), and the highest floor that spans them. Inside: between the posts' inner
    // sides, from their tops down to the floor's top.
    struct Tray {
        double left = 0, right = 0, postsTop = 0, floorTop = 0, floorBottom = 0;
    };
    bool FindTray(double top, Tray* tray) const {
        std::vector<CInstance*> posts, floors;
        for (CInstance* shelf : h->Instances("ItemShelf")) {
            if (h->InstanceReal(shelf, "y") <= top) continue;
            if (h->InstanceReal(shelf, "image_yscale") <= h->InstanceReal(shelf, "image_xscale"))
                floors.push_back(shelf);
            else if (h->InstanceReal(shelf, "bbox_left") >= 0 && h->InstanceReal(shelf, "bbox_right") <= 1920)
                posts.push_back(shelf);
        }
        if (posts.size() != 2) return false;
        std::sort(posts.begin(), posts.end(), [&](CInstance* a, CInstance* b) {
            return h->InstanceReal(a, "x") < h->InstanceReal(b, "x");
        });
        CInstance* floor = nullptr;
        for (CInstance* f : floors)
            if (h->InstanceReal(f, "bbox_left") <= h->InstanceReal(posts[0], "bbox_left") &&
                h->InstanceReal(f, "bbox_right") >= h->InstanceReal(posts[1], "bbox_right") &&
                (!floor || h->InstanceReal(f, "bbox_top") < h->InstanceReal(floor, "bbox_top")))
                floor = f;
        if (!floor) return false;
        tray->left = h->InstanceReal(posts[0], "bbox_right");
        tray->right = h->InstanceReal(posts[1], "bbox_left");
        tray->postsTop =
            std::min(h->InstanceReal(posts[0], "bbox_top"), h->InstanceReal(posts[1], "bbox_top"));
        tray->floorTop = h->InstanceReal(floor, "bbox_top");
        tray->floorBottom = h->InstanceReal(floor, "bbox_bottom");
        return true;
    }

    double PileLength() const {
        const std::string pile = GameSteps_GlobalText("deckTemporary");
        if (pile.size() < 2 || pile[0] != '[') return 0;
        if (pile.find_first_not_of(" ", 1) == pile.size() - 1) return 0;  // "[ ]"
        return static_cast<double>(std::count(pile.begin(), pile.end(), ',') + 1);
    }

    // Performs the action; false when its button is not shown.
    bool Do(const Action& a) {
        switch (a.kind) {
            case Action::Button: {
                // A room just entered settles first (its first frames lay it out), and a button the
                // walk's last click came onto from the room before looks held back until the clicks
                // rest a second: a player waits until it looks ready.
                h->RunFrames(3);
                h->RunUntil(
                    [&] {
                        for (CInstance* i : h->Instances(a.object.c_str()))
                            if (std::fabs(h->InstanceReal(i, "image_alpha") - kHeldBackAlpha) < 1e-3)
                                return false;
                        return true;
                    },
                    70);
                const std::vector<Target> targets = Targets();
                const Target* t = Find(targets, a.object, a.ordinal);
                if (!t) return false;
                PointAndClick(t->x, t->y);
                return true;
            }
            case Action::Key:
                h->PressKey(a.code);
                h->RunFrames(3);
                return true;
            case Action::Pad:
                if (!pad) return false;
                pad->Press(*h, a.code);
                h->RunFrames(2);
                return true;
            case Action::Trigger:
                if (!pad) return false;
                pad->SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
                h->RunFrames(1);
                pad->SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
                h->RunFrames(3);
                return true;
            case Action::Lose:
                // The one step that is not input: the lives a lost round of play would have taken.
                GameSteps_SetGlobal("Lives", 0);
                h->RunFrames(30);
                return true;
            case Action::Win:
                // The one step that is not input: the run at its final round, whose pile the player
                // then drops; the final countdown ends it in victory.
                GameSteps_SetGlobal("scoreobjectiveid", 13);
                Do(KindAction(Action::Drop));
                h->RunFrames(400);
                return true;
            case Action::Drop:
                // Drops across the arena's middle, each once the dropper is ready again.
                for (int drop = 0;
                     drop < 40 && PileLength() > 0 && h->CurrentRoom() == game::Arena && !Aborted(); ++drop) {
                    PointAndClick(760 + (drop % 5) * 100, 420);
                    h->RunFrames(36);
                }
                h->RunFrames(10);
                return true;
        }
        return false;
    }

    // What the room offers: its buttons, then the keys (mouse) or the pad's buttons (pad).
    std::vector<Action> Offered() const {
        std::vector<Action> out;
        // In the arena the pile is dropped first: the round's end button works only then.
        if (h->CurrentRoom() == game::Arena && PileLength() > 0) out.push_back(KindAction(Action::Drop));
        if (h->CurrentRoom() == game::Arena && !Find(Targets(), "B_EndGame")) {
            out.push_back(KindAction(Action::Lose));
            if (PileLength() > 0) out.push_back(KindAction(Action::Win));
        }
        for (const Target& t : Targets())
            if (!kLeftAlone.count(t.object)) out.push_back(ButtonAction(t.object, t.ordinal));
        if (pad) {
            for (int b : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
                          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                          SDL_CONTROLLER_BUTTON_START})
                out.push_back(PadAction(b));
            out.push_back(KindAction(Action::Trigger));
        } else {
            for (int k : std::vector<int>{VK_ESCAPE, 'A', 'D', 'W', VK_SPACE, 'R', 'L', kVkF5})
                out.push_back(KeyAction(k));
        }
        return out;
    }

    // Back to the home menu's base page by the room's own ways out: a main-menu, end-of-run, back
    // or close button, or Escape (the pad's Start) into the pause room; false when none leads there.
    bool GoHome() {
        for (int step = 0; step < 12; ++step) {
            if (Aborted()) return false;
            if (Node() == "Home") return true;
            const std::string here = Node();
            bool moved = false;
            const char* const ways[] = {"B_GoHomeMenu",     "B_BackHomeMenu", "B_EndGame",
                                        "B_CreditsEndGame", "Cross",          "B_Back"};
            const auto shown = [&](const char* way) { return Find(Targets(), way) != nullptr; };
            // A room come back to may take a few frames to show its buttons' ways again: up to 20,
            // until one shows; a way that did not lead on is tried once more 20 frames later.
            h->RunUntil([&] { return std::any_of(std::begin(ways), std::end(ways), shown); }, 20);
            for (int attempt = 0; attempt < 2 && !moved; ++attempt) {
                if (attempt) {
                    if (!std::any_of(std::begin(ways), std::end(ways), shown)) break;
                    h->RunFrames(20);
                }
                for (const char* way : ways) {
                    if (!shown(way)) continue;
                    Do(ButtonAction(way));
                    h->RunFrames(2);
                    moved = Node() != here;
                    if (moved) break;
                }
            }
            if (!moved) {
                // The credits' way on rises into view ten seconds after a won run.
                if (h->CurrentRoom() == game::Credits && h->InstanceCount("B_CreditsEndGame") > 0) {
                    h->RunFrames(620);
                    continue;
                }
                Do(pad ? PadAction(SDL_CONTROLLER_BUTTON_START) : KeyAction(VK_ESCAPE));
                h->RunFrames(2);
                if (Node() == here) return false;
            }
        }
        return Node() == "Home";
    }

    // One step of a walk: the action, taken again while the room is still being set up, leads to the
    // expected node without the run aborting.
    bool StepTo(const Action& a, const std::string& expected) {
        for (int attempt = 0; attempt < 8 && Node() != expected; ++attempt) {
            if (attempt) h->RunFrames(10);
            Do(a);
            h->RunFrames(2);
            if (Aborted()) break;
        }
        EXPECT_FALSE(Aborted()) << "after " << a.Name() << "\n" << Tail();
        EXPECT_EQ(Node(), expected) << "after " << a.Name() << "\n" << Tail();
        return !Aborted() && Node() == expected;
    }

    // Into the node by its path from the home menu.
    using Path = std::vector<std::pair<Action, std::string>>;  // each step and the node it leads to
    bool Reach(const Path& path, const std::string& node) {
        // A change of window mode among the settings tried may take the focus away, and an
        // unfocused window reads no pad: the player clicks back into it.
        GameSteps_Pad::FocusWindow();
        if (!GoHome()) return false;
        for (const auto& [a, to] : path) {
            // The walk's runs are played at level 0: the set-up's arrows, which the walk also tries,
            // are put back there before a run is started.
            if (a.kind == Action::Button && a.object == "B_Start" && Node() == "Home/Launch") {
                for (int n = 0; n < 10 && h->GlobalReal("difficulty") != 0; ++n)
                    if (!Do(ButtonAction(h->GlobalReal("difficulty") < 0 ? "B_IncreaseDifficulty"
                                                                         : "B_DecreaseDifficulty")))
                        break;
            }
            // A step taken while the room is still being set up (a new run clears the kept arena a
            // frame after it starts) may find nothing under the pointer: it is taken again.
            for (int attempt = 0; attempt < 8 && Node() != to; ++attempt) {
                if (attempt) h->RunFrames(10);
                if (!Do(a) || Aborted()) break;
            }
            if (Aborted() || Node() != to) {
                return false;
            }
        }
        h->RunFrames(2);
        return Node() == node;
    }

    // Fails the test with where the abort happened, then starts the game again.
    void Recover(const std::string& what) {
        ADD_FAILURE() << (pad ? "[pad] " : "[mouse] ") << what
                      << (h->Running() ? " aborted:\n" : " ended the game:\n") << Tail();
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(OpenEverything());
    }

    // The walk plays as a player whose progress holds every medal and level (as a save file of a
    // finished game would), so that the challenges, the daily challenge and the deck room are open.
    void OpenEverything() {
        GameSteps_SetGlobal("difficultyunlocked", 6);
        GameSteps_SetGlobalObjects(
            "UnlockListMedals",
            {game::TutoMedal, game::CapitalismMedal, game::LuckMedal, game::EmptyMedal,
             game::CelebrationMedal, game::ComputerMedal, game::WhaleMedal, game::ClaustrophobiaMedal,
             game::InflationMedal, game::StrikeMedal, game::RealityMedal, game::HealthyMedal,
             game::CompletionMedal, game::GamingMedal, game::ElephantMedal});
        h->RunFrames(1);
    }

    // The breadth-first walk of the part's rooms: every action of every node of the part reached,
    // from a fresh arrival at the node by its path; the graph is kept as node -> action -> node. The
    // walk starts at the part's entries (each reached by real input from the home menu) and follows
    // the exits that lead to the part's own nodes.
    void Walk(const WalkPart& part, std::map<std::string, std::map<std::string, std::string>>* graph) {
        std::map<std::string, Path> paths;
        std::deque<std::string> queue;
        for (const auto& [node, path] : part.entries) {
            paths[node] = path;
            queue.push_back(node);
        }
        std::set<std::string> done;
        while (!queue.empty()) {
            const std::string node = queue.front();
            queue.pop_front();
            if (!done.insert(node).second) continue;
            const Path& path = paths[node];
            (*graph)[node];
            std::set<std::string> tried;
            for (int round = 0; round < 80; ++round) {
                if (Node() != node && !Reach(path, node)) {
                    if (Aborted()) {
                        ASSERT_NO_FATAL_FAILURE(Recover("the way into " + node));
                        continue;
                    }
                    ADD_FAILURE() << (pad ? "[pad] " : "[mouse] ") << "no way back to " << node
                                  << " by its path from the home menu (now in " << Node() << ")";
                    break;
                }
                Action next;
                bool found = false;
                for (const Action& a : Offered())
                    if (!tried.count(a.Name())) {
                        next = a;
                        found = true;
                        break;
                    }
                if (!found) break;
                tried.insert(next.Name());
                Do(next);
                h->RunFrames(2);
                if (Aborted()) {
                    ASSERT_NO_FATAL_FAILURE(Recover(node + " -> " + next.Name()));
                    continue;
                }
                const std::string to = Node();
                if (to == node) continue;
                (*graph)[node][next.Name()] = to;
                // Another part walks the rooms that are not this part's; a room no part walks fails.
                EXPECT_TRUE(WalkPart::Walked(to))
                    << (pad ? "[pad] " : "[mouse] ") << node << " -> " << next.Name() << " leads to " << to
                    << ", which no part of the walk tries";
                if (!paths.count(to) && part.nodes.count(to)) {
                    Path longer = path;
                    longer.push_back({next, to});
                    paths[to] = longer;
                    queue.push_back(to);
                }
                // Every room reached leads back to the home menu.
                if (!GoHome()) {
                    if (Aborted()) {
                        ASSERT_NO_FATAL_FAILURE(Recover("the way home from " + to));
                        continue;
                    }
                    ADD_FAILURE() << (pad ? "[pad] " : "[mouse] ") << "no way back to the home menu from "
                                  << Node() << " (entered from " << node << " by " << next.Name() << ")";
                    ASSERT_NO_FATAL_FAILURE(Start());
                    ASSERT_NO_FATAL_FAILURE(OpenEverything());
                }
            }
        }
    }

    static std::string Print(const std::map<std::string, std::map<std::string, std::string>>& graph) {
        std::ostringstream out;
        for (const auto& [node, exits] : graph) {
            out << "  " << node << ":";
            if (exits.empty()) out << " (no exit)";
            for (const auto& [how, to] : exits) out << " [" << how << " -> " << to << "]";
            out << "\n";
        }
        return out.str();
    }

    void WalkEveryRoom(const WalkPart& part, GameSteps_Pad* withPad);
    void WalkWithPad(const WalkPart& part) {
        GameSteps_Pad gamepad;
        ASSERT_TRUE(gamepad.Attached()) << SDL_GetError();
        ASSERT_NO_FATAL_FAILURE(WalkEveryRoom(part, &gamepad));
    }

    std::optional<SpawnCatcher> opener;
    std::unique_ptr<GameSteps_FixedClock> clock;
    std::unique_ptr<E2EHarness> h;
    GameSteps_Pad* pad = nullptr;
};

// A part of the walk with the pad in hand (null: the mouse and keys), from a fresh start.
void GameWalk::WalkEveryRoom(const WalkPart& part, GameSteps_Pad* withPad) {
    pad = withPad;
    std::map<std::string, std::map<std::string, std::string>> graph;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenEverything());
    ASSERT_NO_FATAL_FAILURE(Walk(part, &graph));
    std::cout << (pad ? "The walk with the pad" : "The walk with the mouse and keys") << " (rooms x exits):\n"
              << Print(graph);
    std::cout << "Left alone:";
    for (const auto& [object, why] : kLeftAlone) std::cout << " " << object << " (" << why << ")";
    std::cout << "\n";
    // Every room the game's buttons and keys lead to is reached (by the part that walks it).
    for (const char* node : {"Home", "Home/Launch", "Home/Challenges", "Arena", "Pause", "Settings",
                             "TitleCard", "Credits", "RoundEnd", "Shop", "Inventory", "ArenaView", "Unlocks",
                             "Unlocks_Child_5", "Recap", "DeckEdit", "Pause/RunKept", "Arena/RunOver"})
        if (part.nodes.count(node)) {
            EXPECT_TRUE(graph.count(node)) << (pad ? "[pad] " : "[mouse] ") << node << " not reached";
        }
    // The arena view has a way back by its close cross, for the mouse as for the pad's cursor.
    if (part.nodes.count("ArenaView")) {
        EXPECT_TRUE(graph["ArenaView"].count("Cross"))
            << (pad ? "[pad] " : "[mouse] ") << "the arena view has no close cross";
    }
    // The pause room can always be left, with a run kept and without.
    if (part.nodes.count("Pause")) {
        EXPECT_FALSE(graph["Pause"].empty());
    }
    if (part.nodes.count("Pause/RunKept")) {
        EXPECT_FALSE(graph["Pause/RunKept"].empty());
    }
}

// The walks with the mouse and with the pad, each in parts of its own, so that they run side by side.
TEST_F(GameWalk, TheMenusByMouseLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkEveryRoom(WalkPart::kMenus, nullptr));
    // Quit ends the game.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Do(ButtonAction("B_Quit")));
    h->RunFrames(3);
    EXPECT_FALSE(h->Running());
}

TEST_F(GameWalk, ARunsRoomsByMouseLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkEveryRoom(WalkPart::kRun, nullptr));
}

TEST_F(GameWalk, TheCodexsFirstPagesByMouseLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkEveryRoom(WalkPart::kCodexFirst, nullptr));
}

TEST_F(GameWalk, TheCodexsLastPagesByMouseLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkEveryRoom(WalkPart::kCodexLast, nullptr));
}

TEST_F(GameWalk, TheMenusByPadLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkWithPad(WalkPart::kMenus));
}

TEST_F(GameWalk, ARunsRoomsByPadLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkWithPad(WalkPart::kRun));
}

TEST_F(GameWalk, TheCodexsFirstPagesByPadLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkWithPad(WalkPart::kCodexFirst));
}

TEST_F(GameWalk, TheCodexsLastPagesByPadLeadOnAndBackHome) {
    ASSERT_NO_FATAL_FAILURE(WalkWithPad(WalkPart::kCodexLast));
}

// Runs started from the menu, a challenge, the daily challenge and the deck room: each paused (the
// pause room offers to continue it) and continued, the first played round by round to the passive
// shop, then lost or won and its recap left for the menu. Once a run is over, or before any run, the
// pause room offers no continue and its main-menu button leaves without a fault; a run won at the
// highest level leads through the credits to the recap.
TEST_F(GameWalk, RunsFromEveryStartArePausedContinuedEndedAndLeft) {
    pad = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenEverything());
    // Before any run: no continue in the pause room, and its main-menu button folds nothing.
    for (const char* side : {"B_TRAILER", "B_Credits"}) {
        ASSERT_TRUE(GoHome());
        ASSERT_TRUE(StepTo(ButtonAction(side), side == std::string("B_TRAILER") ? "TitleCard" : "Credits"));
        ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause"));
        EXPECT_EQ(h->InstanceCount("B_ContinueGame"), 0);
        ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
    }
    // A run is paused, continued and ended; its recap leads home.
    auto run = [&](const std::string& what, const Path& start, bool playRound, Action::Kind end,
                   const std::string& afterEnd) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(GoHome());
        ASSERT_TRUE(Reach(start, start.back().second)) << Node();
        ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause/RunKept"));
        // The pause room's buttons stand apart: a click on one is never a click on two.
        {
            std::vector<CInstance*> buttons;
            for (const char* b : {"B_ContinueGame", "B_Settings", "B_GoHomeMenu"})
                if (CInstance* i = h->FirstInstance(b)) buttons.push_back(i);
            ASSERT_EQ(buttons.size(), 3u);
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_TRUE(h->InstanceReal(buttons[i], "bbox_bottom") <
                                    h->InstanceReal(buttons[j], "bbox_top") ||
                                h->InstanceReal(buttons[j], "bbox_bottom") <
                                    h->InstanceReal(buttons[i], "bbox_top"))
                        << buttons[i]->object->name << " and " << buttons[j]->object->name << " overlap";
        }
        EXPECT_TRUE(StepTo(ButtonAction("B_ContinueGame"), start.back().second));
        if (playRound) {
            ASSERT_TRUE(StepTo(KindAction(Action::Drop), "Arena/PileSpent"));
            ASSERT_TRUE(StepTo(ButtonAction("B_EndRound"), "RoundEnd"));
            ASSERT_TRUE(StepTo(KeyAction(VK_SPACE), "RoundEnd/DoorOpen"));
            ASSERT_TRUE(StepTo(ButtonAction("B_AccessShop"), "Shop"));
            ASSERT_TRUE(StepTo(ButtonAction("B_PauseButton"), "Pause/RunKept"));
            ASSERT_TRUE(StepTo(ButtonAction("B_ContinueGame"), "Shop"));
            ASSERT_TRUE(StepTo(ButtonAction("B_QuitShop"), "Arena"));
            // Further rounds until the passive shop opens (after the third round's objective is
            // reached); its ways out and back are tried there.
            bool passives = false;
            for (int round = 1; round < 5 && !passives && !Aborted(); ++round) {
                ASSERT_TRUE(StepTo(KindAction(Action::Drop), "Arena/PileSpent"));
                ASSERT_TRUE(StepTo(ButtonAction("B_EndRound"), "RoundEnd"));
                ASSERT_TRUE(StepTo(KeyAction(VK_SPACE), "RoundEnd/DoorOpen"));
                h->RunFrames(62);  // the recap's door takes a use a second after it shows
                Do(ButtonAction("B_AccessShop"));
                h->RunFrames(2);
                passives = Node() == "PassiveShop";
                if (!passives) {
                    ASSERT_TRUE(StepTo(ButtonAction("B_QuitShop"), "Arena"));
                }
            }
            ASSERT_TRUE(passives) << "the passive shop never opened";
            ASSERT_TRUE(StepTo(ButtonAction("B_PauseButton"), "Pause/RunKept"));
            ASSERT_TRUE(StepTo(ButtonAction("B_ContinueGame"), "PassiveShop"));
            ASSERT_TRUE(StepTo(ButtonAction("B_Wiki"), "Unlocks"));
            ASSERT_TRUE(StepTo(ButtonAction("Cross"), "PassiveShop"));
            ASSERT_TRUE(StepTo(ButtonAction("B_Inventory"), "Inventory"));
            ASSERT_TRUE(StepTo(ButtonAction("B_Back"), "PassiveShop"));
            ASSERT_TRUE(StepTo(ButtonAction("B_AccessShop"), "Shop"));
            ASSERT_TRUE(StepTo(ButtonAction("B_QuitShop"), "Arena"));
        }
        ASSERT_TRUE(StepTo(KindAction(end), "Arena/RunOver"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EndGame"), afterEnd));
        if (afterEnd == "Credits") {
            // Before going on: the pause room has no run to return to.
            ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause"));
            EXPECT_EQ(h->InstanceCount("B_ContinueGame"), 0);
            ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause"));  // Escape does nothing there
            ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
            return;
        }
        // The recap's deck room (not offered after a challenge) leads to the pause room, which has
        // no run to return to.
        if (!Find(Targets(), "B_EditDeck")) {
            ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
            return;
        }
        ASSERT_TRUE(StepTo(ButtonAction("B_EditDeck"), "DeckEdit"));
        ASSERT_TRUE(StepTo(ButtonAction("Cross"), "Pause"));
        EXPECT_EQ(h->InstanceCount("B_ContinueGame"), 0);
        ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
    };
    const Action newGame = ButtonAction("B_NewGame"), begin = ButtonAction("B_Start"),
                 challenges = ButtonAction("B_Challenges");
    run("from the menu", {{newGame, "Home/Launch"}, {begin, "Arena"}}, true, Action::Lose, "Recap");
    run("from a challenge", {{challenges, "Home/Challenges"}, {ButtonAction("B_Challenge_1"), "Arena"}},
        false, Action::Lose, "Recap");
    run("from the daily challenge",
        {{challenges, "Home/Challenges"}, {ButtonAction("B_DailyChallenge"), "Arena"}}, false, Action::Win,
        "Recap");
    // From the deck room, reached by a lost run's recap: a common and a rare piece moved into the
    // deck area by clicks, then the run started there.
    {
        SCOPED_TRACE("from the deck room");
        ASSERT_TRUE(GoHome());
        ASSERT_TRUE(Reach({{newGame, "Home/Launch"}, {begin, "Arena"}}, "Arena"));
        ASSERT_TRUE(StepTo(KindAction(Action::Lose), "Arena/RunOver"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EndGame"), "Recap"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EditDeck"), "DeckEdit"));
        h->RunFrames(60);  // the pool settles
        for (const char* piece : {"Cherry", "Moon"}) {
            CInstance* p = h->FirstInstance(piece);
            ASSERT_NE(p, nullptr) << piece;
            PointAndClick(static_cast<int>(h->InstanceReal(p, "x")),
                          static_cast<int>(h->InstanceReal(p, "y")));
            h->RunFrames(5);
        }
        EXPECT_EQ(h->GlobalReal("pdeck_common"), 1);
        EXPECT_EQ(h->GlobalReal("pdeck_rare"), 1);
        ASSERT_TRUE(StepTo(ButtonAction("B_Start"), "Arena"));
        EXPECT_EQ(PileLength(), 2);
        ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause/RunKept"));
        ASSERT_TRUE(StepTo(ButtonAction("B_ContinueGame"), "Arena"));
        ASSERT_TRUE(StepTo(KindAction(Action::Lose), "Arena/RunOver"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EndGame"), "Recap"));
        ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
    }
    // A run won at the highest level: the credits, then the recap.
    {
        SCOPED_TRACE("won at level 6");
        ASSERT_TRUE(GoHome());
        ASSERT_TRUE(StepTo(newGame, "Home/Launch"));
        for (int n = 0; n < 10 && h->GlobalReal("difficulty") < 6; ++n)
            ASSERT_TRUE(Do(ButtonAction("B_IncreaseDifficulty")));
        ASSERT_EQ(h->GlobalReal("difficulty"), 6);
        ASSERT_TRUE(StepTo(begin, "Arena"));
        ASSERT_TRUE(StepTo(KindAction(Action::Win), "Arena/RunOver"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EndGame"), "Credits"));
        // The way on rises into view after ten seconds, and leads to the recap.
        h->RunFrames(620);
        ASSERT_TRUE(StepTo(ButtonAction("B_CreditsEndGame"), "Recap"));
        ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
        // The credits again, from the menu: Escape's pause room has no run to go back to.
        ASSERT_TRUE(StepTo(ButtonAction("B_Credits"), "Credits"));
        ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause"));
        EXPECT_EQ(h->InstanceCount("B_ContinueGame"), 0);
        ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR in action number")) << Tail();
}

// The rooms that show pieces hold the tooltip manager: the home menu, the pause room and every codex
// page. In the codex a piece the pointer rests on shows its description with the player's all-time
// counters for it (how often it was made, how often lost at the red line) and no family line.
TEST_F(GameWalk, ACodexPieceThePointerRestsOnShowsItsTooltipWithItsAllTimeCounters) {
    pad = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenEverything());
    // The counters a player's progress holds after many runs: the cherry made and lost, the
    // strawberry made and never lost.
    GameSteps_SetGlobalStruct(
        "DataAllTime", {{"Reroll", 0}, {"Cherryplayed", 41}, {"Cherrylava", 3}, {"Strawberryplayed", 7}});
    GameSteps_SetGlobalObjects("UnlockListItems", {game::Cherry, game::Strawberry});
    EXPECT_EQ(h->InstanceCount("UIManager"), 1) << "the home menu";
    ASSERT_TRUE(
        Reach({{ButtonAction("B_NewGame"), "Home/Launch"}, {ButtonAction("B_Start"), "Arena"}}, "Arena"));
    ASSERT_TRUE(Do(KeyAction(VK_ESCAPE)));
    ASSERT_EQ(Node(), "Pause/RunKept");
    EXPECT_EQ(h->InstanceCount("UIManager"), 1) << "the pause room";
    ASSERT_TRUE(Do(ButtonAction("B_ContinueGame")));
    ASSERT_TRUE(Do(ButtonAction("B_Wiki")));
    ASSERT_EQ(Node(), "Unlocks");
    h->RunFrames(600);  // the page's pieces come to rest on their shelves
    struct Hover {
        const char* piece;
        std::string tooltip;
    } const hovers[] = {
        {"Cherry",
         "[B]Cherry[NB]\nMerge → Strawberry: +2\u00A0points\nA mouse eats it: "
         "+3\u00A0points\n[slant][c_gray]Times "
         "made:\u00A0"
         "41\nLost at the red line:\u00A03"},
        {"Strawberry",
         "[B]Strawberry[NB]\nMerge → Grapes: +5\u00A0points\nA cat eats it: "
         "+7\u00A0points\n[slant][c_gray]Times made:\u00A0"
         "7"},
    };
    for (const Hover& hover : hovers) {
        SCOPED_TRACE(hover.piece);
        CInstance* piece = h->FirstInstance(hover.piece);
        ASSERT_NE(piece, nullptr);
        const int x = static_cast<int>(h->InstanceReal(piece, "x")),
                  y = static_cast<int>(h->InstanceReal(piece, "y"));
        MouseTo(x, y);
        // No tooltip before the pointer has rested long enough, then the piece's own.
        EXPECT_FALSE(Has(DrawnTexts(), hover.tooltip));
        h->RunFrames(14);
        const std::vector<DrawProbeText> texts = DrawnTexts();
        EXPECT_TRUE(Has(texts, hover.tooltip)) << All(texts);
        for (const DrawProbeText& t : texts)
            EXPECT_NE(t.text.rfind("[B]Fruits", 0), 0u) << "no family line in the codex: " << t.text;
    }
    // Every page of the codex holds its manager.
    for (int page = 1; page <= 7; ++page) {
        ASSERT_TRUE(Do(ButtonAction("B_Page" + std::to_string(page) + "Wiki")));
        EXPECT_EQ(h->InstanceCount("UIManager"), 1) << "codex page " << page;
    }
}

// A run that earned a medal, saved on its way back from the shop, left for the home menu and
// continued there with "Continue the run": its recap shows the medal with every piece and passive item
// the medal unlocks, read back from the run's save file. The medal is the USB stick's (made from the
// pile's last piece); the player already holds the other medal of its pair, so the pair's reward comes
// too. The tray they fall into lies apart from the medals' caption and explanation, on a floor above
// the level selector.
TEST_F(GameWalk, ARunContinuedAfterItsMedalShowsTheMedalsUnlocksAtItsRecap) {
    pad = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start());
    GameSteps_SetGlobal("difficultyunlocked", 6);
    GameSteps_SetGlobalObjects(
        "UnlockListMedals",
        {game::TutoMedal, game::CapitalismMedal, game::LuckMedal, game::EmptyMedal, game::CelebrationMedal,
         game::ComputerMedal, game::WhaleMedal, game::ClaustrophobiaMedal, game::InflationMedal,
         game::StrikeMedal, game::HealthyMedal, game::CompletionMedal, game::GamingMedal,
         game::ElephantMedal});
    h->RunFrames(1);
    ASSERT_TRUE(
        Reach({{ButtonAction("B_NewGame"), "Home/Launch"}, {ButtonAction("B_Start"), "Arena"}}, "Arena"));
    // The first round's pile ends with a USB stick, made as the pile's pieces are.
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::USB});
    ASSERT_TRUE(StepTo(KindAction(Action::Drop), "Arena/PileSpent"));
    ASSERT_EQ(GameSteps_GlobalText("UnlocksMedalsRecap"),
              "[ ref object " + std::to_string(game::RealityMedal) + " ]");
    // Round over, through the shop and back: the run is saved on the arena's return.
    ASSERT_TRUE(StepTo(ButtonAction("B_EndRound"), "RoundEnd"));
    ASSERT_TRUE(StepTo(KeyAction(VK_SPACE), "RoundEnd/DoorOpen"));
    ASSERT_TRUE(StepTo(ButtonAction("B_AccessShop"), "Shop"));
    ASSERT_TRUE(StepTo(ButtonAction("B_QuitShop"), "Arena"));
    h->RunFrames(5);
    std::string saved;
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(h->SaveFolder())) {
        std::string content;
        const std::string name = std::filesystem::relative(entry.path(), h->SaveFolder()).string();
        if (entry.is_regular_file() && h->ReadSavedFile(name, &content) &&
            content.find("_unlockrecap") != std::string::npos) {
            saved = content;
            found = true;
        }
    }
    ASSERT_TRUE(found) << "no run saved";
    EXPECT_NE(saved.find("@ref object(RealityMedal)"), std::string::npos) << saved.substr(0, 400);
    // Left for the home menu, then continued from there.
    ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause/RunKept"));
    ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
    ASSERT_TRUE(StepTo(ButtonAction("B_ContinueGame"), "Arena"));
    h->RunFrames(10);
    ASSERT_TRUE(StepTo(KindAction(Action::Lose), "Arena/RunOver"));
    ASSERT_TRUE(StepTo(ButtonAction("B_EndGame"), "Recap"));
    h->RunFrames(240);  // the show falls into its tray
    const char* const shown[] = {"RealityMedal", "GolfBall",   "BillardBall", "TennisBall", "BasketBall",
                                 "Triangle23",   "Triangle41", "Triangle29",  "Triangle37"};
    for (const char* object : shown) EXPECT_EQ(h->InstanceCount(object), 1) << object;
    // The tray: its floor the widest shelf, its posts the two upright ones standing on it.
    CInstance* floor = nullptr;
    for (CInstance* shelf : h->Instances("ItemShelf"))
        if (h->InstanceReal(shelf, "image_xscale") > h->InstanceReal(shelf, "image_yscale") &&
            (!floor || h->InstanceReal(shelf, "image_xscale") > h->InstanceReal(floor, "image_xscale")))
            floor = shelf;
    ASSERT_NE(floor, nullptr);
    const double floorTop = h->InstanceReal(floor, "bbox_top"),
                 floorBottom = h->InstanceReal(floor, "bbox_bottom");
    std::vector<CInstance*> posts;
    for (CInstance* shelf : h->Instances("ItemShelf"))
        if (h->InstanceReal(shelf, "image_yscale") > h->InstanceReal(shelf, "image_xscale") &&
            h->InstanceReal(shelf, "bbox_bottom") >= floorTop)
            posts.push_back(shelf);
    ASSERT_EQ(posts.size(), 2u);
    std::sort(posts.begin(), posts.end(),
              [&](CInstance* a, CInstance* b) { return h->InstanceReal(a, "x") < h->InstanceReal(b, "x"); });
    const double left = h->InstanceReal(posts[0], "bbox_right"),
                 right = h->InstanceReal(posts[1], "bbox_left");
    const double postsTop =
        std::min(h->InstanceReal(posts[0], "bbox_top"), h->InstanceReal(posts[1], "bbox_top"));
    // The whole tray on the screen, clear of the level selector.
    EXPECT_GE(postsTop, 0);
    for (const char* selector : {"B_DecreaseDifficulty", "B_IncreaseDifficulty", "B_DecreaseDiffObj",
                                 "B_IncreaseDiffObj", "B_Replay"}) {
        CInstance* part = h->FirstInstance(selector);
        ASSERT_NE(part, nullptr) << selector;
        EXPECT_TRUE(h->InstanceReal(part, "bbox_right") < h->InstanceReal(posts[0], "bbox_left") ||
                    h->InstanceReal(part, "bbox_top") > floorBottom)
            << selector;
    }
    // Everything shown rests in the tray.
    for (const char* object : shown) {
        CInstance* piece = h->FirstInstance(object);
        if (!piece) continue;
        SCOPED_TRACE(object);
        const double x = h->InstanceReal(piece, "x"), y = h->InstanceReal(piece, "y");
        EXPECT_LT(y, floorTop);
        EXPECT_GT(y, postsTop);
        EXPECT_GT(x, left);
        EXPECT_LT(x, right);
    }
    // The caption and the explanation in places of their own: clear of the tray, of each other and of
    // the run's recap.
    const std::vector<DrawProbeText> texts = DrawnTexts();
    const DrawProbeText *caption = nullptr, *explanation = nullptr, *recap = nullptr;
    for (const DrawProbeText& t : texts) {
        if (t.text == "Medals won") caption = &t;
        if (t.text.find("Each medal unlocks new pieces and passive items.") != std::string::npos)
            explanation = &t;
        if (t.text.rfind("[Font2]Game over", 0) == 0) recap = &t;
    }
    ASSERT_TRUE(caption && explanation && recap) << All(texts);
    const DrawProbeText trayBox{"the tray", static_cast<float>(left), static_cast<float>(postsTop),
                                static_cast<float>(right), static_cast<float>(floorBottom)};
    auto apart = [](const DrawProbeText& a, const DrawProbeText& b) {
        return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    };
    for (const DrawProbeText* t : {caption, explanation}) {
        EXPECT_GE(t->top, 0) << t->text;
        EXPECT_TRUE(apart(*t, trayBox)) << t->text;
        EXPECT_TRUE(apart(*t, *recap)) << t->text;
    }
    EXPECT_TRUE(apart(*caption, *explanation));
}

// The shop shows the deck as pieces lying on their shelf. A run's deck has no ceiling, but the shop
// shows at most fifty of its pieces when it opens (past fifty, one a kind) and then a copy of each
// piece bought there: the largest showing is fifty of the largest pieces and the visit's purchases.
// Reached by a saved run whose deck is fifty of the biggest pieces a run can buy, continued from the
// home menu and played into the shop, where the three offers are bought too: every piece rests inside
// the shelf's posts, above its floor, below its posts' tops and on the screen, clear of "Leave the
// shop".
TEST_F(GameWalk, TheShopKeepsTheLargestDeckItShowsOnItsShelf) {
    pad = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenEverything());
    auto throughTheRound = [&] {
        ASSERT_TRUE(StepTo(KindAction(Action::Drop), "Arena/PileSpent"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EndRound"), "RoundEnd"));
        ASSERT_TRUE(StepTo(KeyAction(VK_SPACE), "RoundEnd/DoorOpen"));
        h->RunFrames(62);  // the recap's door takes a use a second after it shows
        ASSERT_TRUE(StepTo(ButtonAction("B_AccessShop"), "Shop"));
    };
    ASSERT_TRUE(
        Reach({{ButtonAction("B_NewGame"), "Home/Launch"}, {ButtonAction("B_Start"), "Arena"}}, "Arena"));
    ASSERT_NO_FATAL_FAILURE(throughTheRound());
    h->RunFrames(62);
    ASSERT_TRUE(StepTo(ButtonAction("B_QuitShop"), "Arena"));  // the run is saved on the way back
    h->RunFrames(5);
    ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause/RunKept"));
    ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
    // The saved run's deck: fifty legendary pieces of the run's pools, the largest a shop sells (an
    // apple is 192 pixels across, a dog and Saturn 160); one cherry left to drop; gold for the offers.
    std::string name, state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(h->SaveFolder())) {
        const std::string file = entry.path().filename().string();
        std::string content;
        if (entry.is_regular_file() && file.find("saveddatagame") != std::string::npos &&
            file.find("safeguard") == std::string::npos && h->ReadSavedFile(file, &content)) {
            name = file;
            state = content;
        }
    }
    ASSERT_FALSE(name.empty()) << "no run saved";
    std::string deck;
    const char* const largest[] = {"Apple", "Dog", "Saturn"};
    for (int i = 0; i < 50; ++i)
        deck += std::string(i ? "," : "") + "\"@ref object(" + largest[i % 3] + ")\"";
    auto replace = [&](const std::string& key, const std::string& value) {
        const size_t at = state.find("\"" + key + "\":");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t from = at + key.size() + 3;
        const size_t to = state[from] == '[' ? state.find(']', from) + 1 : state.find_first_of(",}", from);
        state.replace(from, to - from, value);
    };
    ASSERT_NO_FATAL_FAILURE(replace("_deck", "[" + deck + "]"));
    ASSERT_NO_FATAL_FAILURE(replace("_tempdeck", "[\"@ref object(Cherry)\"]"));
    ASSERT_NO_FATAL_FAILURE(replace("_money", "100.0"));
    ASSERT_TRUE(h->WriteSavedFile(name, state));
    ASSERT_TRUE(StepTo(ButtonAction("B_ContinueGame"), "Arena"));
    ASSERT_NO_FATAL_FAILURE(throughTheRound());
    EXPECT_EQ(h->InstanceCount("Apple") + h->InstanceCount("Dog") + h->InstanceCount("Saturn"), 50);
    // The three offers bought, each adding its copy to the deck's pieces.
    h->RunFrames(60);
    auto pieces = [&] {
        std::vector<CInstance*> out;
        for (CInstance* inst : h->Instances())
            if (GameSteps_Descends(inst, game::CirclesBehavior)) out.push_back(inst);
        return out;
    };
    for (CInstance* spot : h->Instances("ItemSpot")) {
        const int x = static_cast<int>(h->InstanceReal(spot, "x"));
        for (CInstance* piece : pieces())
            if (std::abs(h->InstanceReal(piece, "x") - x) < 120 && h->InstanceReal(piece, "y") < 420) {
                PointAndClick(static_cast<int>(h->InstanceReal(piece, "x")),
                              static_cast<int>(h->InstanceReal(piece, "y")));
                break;
            }
    }
    const std::string bought = GameSteps_GlobalText("deck");
    size_t deckLength = 0;
    for (size_t at = bought.find("ref object"); at != std::string::npos;
         at = bought.find("ref object", at + 1))
        ++deckLength;
    EXPECT_GE(deckLength, 52u) << bought;
    h->RunFrames(600);  // the pile settles
    Tray tray;
    ASSERT_TRUE(FindTray(450, &tray));
    CInstance* leave = h->FirstInstance("B_QuitShop");
    ASSERT_NE(leave, nullptr);
    size_t shown = 0;
    for (CInstance* piece : pieces()) {
        const double x = h->InstanceReal(piece, "x"), y = h->InstanceReal(piece, "y");
        if (y < 420) continue;  // an offer left on its spot
        ++shown;
        // The piece's own extent: half its drawn size each way from its centre.
        const double rx = h->InstanceReal(piece, "sprite_width") / 2,
                     ry = h->InstanceReal(piece, "sprite_height") / 2;
        const double r = std::min(std::abs(rx), std::abs(ry));
        SCOPED_TRACE(std::string(piece->object->name) + " at " + std::to_string(x) + ", " +
                     std::to_string(y));
        EXPECT_GE(x - r, tray.left - 2);
        EXPECT_LE(x + r, tray.right + 2);
        EXPECT_LE(y + r, tray.floorTop + 2);
        EXPECT_GE(y - r, tray.postsTop);
        EXPECT_TRUE(x - r >= 0 && x + r <= 1920 && y - r >= 0 && y + r <= 1080);
        EXPECT_FALSE(x > h->InstanceReal(leave, "bbox_left") && y > h->InstanceReal(leave, "bbox_top"))
            << "under the leave button";
    }
    EXPECT_EQ(shown, deckLength);
}

// A run started from the deck room with nothing in its deck area has an empty deck: its first round
// has nothing to drop, so the round's end is offered at once; the round pays and leads to the shop as
// any round does, and leaving the shop fills the empty deck with five to seven red wheels, the
// penalty of an empty deck, which the next round drops.
TEST_F(GameWalk, ARunFromAnEmptyDeckAreaEndsItsRoundAtOnceAndLeavesTheShopWithRedWheels) {
    pad = nullptr;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenEverything());
    ASSERT_TRUE(
        Reach({{ButtonAction("B_NewGame"), "Home/Launch"}, {ButtonAction("B_Start"), "Arena"}}, "Arena"));
    ASSERT_TRUE(StepTo(KindAction(Action::Lose), "Arena/RunOver"));
    ASSERT_TRUE(StepTo(ButtonAction("B_EndGame"), "Recap"));
    ASSERT_TRUE(StepTo(ButtonAction("B_EditDeck"), "DeckEdit"));
    h->RunFrames(60);  // the pool settles; nothing is moved into the deck area
    EXPECT_EQ(h->GlobalReal("pdeck_common"), 0);
    EXPECT_EQ(h->GlobalReal("pdeck_rare"), 0);
    ASSERT_TRUE(StepTo(ButtonAction("B_Start"), "Arena/PileSpent"));
    EXPECT_EQ(GameSteps_GlobalText("deck"), "[  ]");
    const double moneyBefore = h->GlobalReal("Money");
    EXPECT_EQ(h->GlobalReal("Lives"), 5);
    // Nothing to drop: the round's end button is there from the start, and a click on the arena
    // drops nothing.
    h->RunFrames(30);
    ASSERT_TRUE(Find(Targets(), "B_EndRound")) << "no round's end offered";
    int pieces = 0;
    for (CInstance* inst : h->Instances())
        if (GameSteps_Descends(inst, game::CirclesBehavior)) ++pieces;
    PointAndClick(960, 420);
    h->RunFrames(60);
    int after = 0;
    for (CInstance* inst : h->Instances())
        if (GameSteps_Descends(inst, game::CirclesBehavior)) ++after;
    EXPECT_EQ(after, pieces) << "a click dropped a piece from an empty deck";
    // The first objective, 0 points, is reached with none: 5 gold for it (every family is open to
    // this player), none for families in the deck, 2 for an arena without two pieces alike.
    ASSERT_TRUE(StepTo(ButtonAction("B_EndRound"), "RoundEnd"));
    EXPECT_EQ(h->GlobalReal("Money") - moneyBefore, 5 + 2);
    ASSERT_TRUE(StepTo(KeyAction(VK_SPACE), "RoundEnd/DoorOpen"));
    h->RunFrames(62);
    ASSERT_TRUE(StepTo(ButtonAction("B_AccessShop"), "Shop"));
    EXPECT_EQ(GameSteps_GlobalText("deck"), "[  ]");
    h->RunFrames(62);
    ASSERT_TRUE(StepTo(ButtonAction("B_QuitShop"), "Arena"));
    // Five, six or seven red wheels, and nothing else, in the deck and in the next round's pile.
    const std::string wheel = "ref object " + std::to_string(game::RedWheel);
    for (const char* list : {"deck", "deckTemporary"}) {
        SCOPED_TRACE(list);
        const std::string text = GameSteps_GlobalText(list);
        size_t wheels = 0, entries = 0;
        for (size_t at = text.find("ref object"); at != std::string::npos;
             at = text.find("ref object", at + 1)) {
            ++entries;
            if (text.compare(at, wheel.size(), wheel) == 0 &&
                (at + wheel.size() == text.size() ||
                 !std::isdigit(static_cast<unsigned char>(text[at + wheel.size()]))))
                ++wheels;
        }
        EXPECT_EQ(wheels, entries) << text;
        EXPECT_GE(wheels, 5u) << text;
        EXPECT_LE(wheels, 7u) << text;
    }
    const int pile = static_cast<int>(PileLength());
    ASSERT_TRUE(StepTo(KindAction(Action::Drop), "Arena/PileSpent"));
    EXPECT_EQ(h->InstanceCount("RedWheel"), pile);
}

// A run played by mouse at each screen shape, full screen at level 5 (the room-wide arena) and
// windowed at level 6, each its own game, drawn on the real device: the shape chosen by its button in the
// settings, the home menu, the run's set-up, the arena with the pile dropped, the round's end, the shop with
// the run's money, the inventory, the codex with a piece's tooltip, the pause room, the run's end and its
// recap. Every place leaves a picture for a person to look at
// (playthrough/1920x<height>-<mode>-<place>.png in the build folder).
struct PlayedShape {
    int ratio, height;
    bool full;
};
class GameWalkShapes : public GameWalk, public ::testing::WithParamInterface<PlayedShape> {
  protected:
    // The frames between pictures are stepped without pixels; a picture's frames are rasterised.
    void Picture(const std::string& mode, const std::string& place) {
        h->SetRasterising(true);
        h->RunFrames(2);
        ASSERT_NO_FATAL_FAILURE(GameSteps_WritePicture(
            "playthrough", "1920x" + std::to_string(GetParam().height) + "-" + mode + "-" + place));
        h->SetRasterising(false);
    }
    static std::string Mode(bool full) { return full ? "fullscreen" : "windowed"; }
};

TEST_P(GameWalkShapes, ARunPlayedByMouse) {
    pad = nullptr;
    const PlayedShape shape = GetParam();
    GameSteps_Screen screen(shape.height);
    ASSERT_NO_FATAL_FAILURE(Start(true));
    h->SetRasterising(false);
    ASSERT_NO_FATAL_FAILURE(OpenEverything());
    GameSteps_SetGlobalObjects("UnlockListItems", {game::Cherry, game::Strawberry});
    ASSERT_TRUE(StepTo(ButtonAction("B_Settings"), "Settings"));
    for (int n = 0; n < 4 && h->GlobalReal("ratio") != shape.ratio; ++n) {
        ASSERT_TRUE(Do(ButtonAction("B_Resolution")));
    }
    ASSERT_EQ(h->GlobalReal("ratio"), shape.ratio);
    {
        const bool full = shape.full;
        const std::string mode = Mode(full);
        const double level = full ? 5 : 6;
        if ((h->GlobalReal("fullscreenstatus") == 1) != full) {
            ASSERT_TRUE(Do(ButtonAction("B_FullScreen")));
        }
        h->RunFrames(20);  // the window change is made a few frames later
        ASSERT_EQ(h->GlobalReal("fullscreenstatus"), full ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "01-settings"));
        ASSERT_TRUE(StepTo(ButtonAction("B_Back"), "Home"));
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "02-home"));
        ASSERT_TRUE(StepTo(ButtonAction("B_NewGame"), "Home/Launch"));
        for (int n = 0; n < 10 && h->GlobalReal("difficulty") != level; ++n) {
            ASSERT_TRUE(Do(ButtonAction(h->GlobalReal("difficulty") < level ? "B_IncreaseDifficulty"
                                                                            : "B_DecreaseDifficulty")));
        }
        ASSERT_EQ(h->GlobalReal("difficulty"), level);
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "03-launch"));
        ASSERT_TRUE(StepTo(ButtonAction("B_Start"), "Arena"));
        ASSERT_TRUE(StepTo(KindAction(Action::Drop), "Arena/PileSpent"));
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "04-arena"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EndRound"), "RoundEnd"));
        ASSERT_TRUE(StepTo(KeyAction(VK_SPACE), "RoundEnd/DoorOpen"));
        h->RunFrames(62);  // the recap's door takes a use a second after it shows
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "05-roundend"));
        ASSERT_TRUE(StepTo(ButtonAction("B_AccessShop"), "Shop"));
        h->RunFrames(60);
        const std::string money = "[MidFont][c_gold]" +
                                  std::to_string(static_cast<int>(h->GlobalReal("Money"))) +
                                  " [c_white][coinsprite]";
        const std::vector<DrawProbeText> shop = DrawnTexts();
        EXPECT_TRUE(Has(shop, money)) << "the run's money, " << money << ", in the shop:\n" << All(shop);
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "06-shop"));
        ASSERT_TRUE(StepTo(ButtonAction("B_QuitShop"), "Arena"));
        ASSERT_TRUE(StepTo(ButtonAction("B_Inventory"), "Inventory"));
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "07-inventory"));
        ASSERT_TRUE(StepTo(ButtonAction("B_Back"), "Arena"));
        ASSERT_TRUE(StepTo(ButtonAction("B_Wiki"), "Unlocks"));
        h->RunFrames(120);  // the page's pieces come to rest on their shelves within a second
        CInstance* cherry = h->FirstInstance("Cherry");
        ASSERT_NE(cherry, nullptr);
        MouseTo(static_cast<int>(h->InstanceReal(cherry, "x")),
                static_cast<int>(h->InstanceReal(cherry, "y")));
        h->RunFrames(14);
        const std::vector<DrawProbeText> codex = DrawnTexts();
        EXPECT_TRUE(std::any_of(codex.begin(), codex.end(), [](const DrawProbeText& t) {
            return t.text.rfind("[B]Cherry[NB]\n", 0) == 0;
        })) << All(codex);
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "08-codex"));
        ASSERT_TRUE(StepTo(ButtonAction("Cross"), "Arena"));
        ASSERT_TRUE(StepTo(KeyAction(VK_ESCAPE), "Pause/RunKept"));
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "09-pause"));
        ASSERT_TRUE(StepTo(ButtonAction("B_ContinueGame"), "Arena"));
        ASSERT_TRUE(StepTo(KindAction(Action::Lose), "Arena/RunOver"));
        h->RunFrames(120);  // the headline fades in
        {
            // A lost run offers no endless mode: its button's frame is not drawn beside "Continue".
            DrawProbe_Install([](const DrawProbeText&, void*) {}, nullptr, false);
            h->RunFrames(1);
            std::set<std::string> drawn;
            for (const void* i : DrawProbe_Instances())
                if (const CInstance* inst = static_cast<const CInstance*>(i); inst->object)
                    drawn.insert(inst->object->name);
            DrawProbe_Remove();
            EXPECT_TRUE(drawn.count("B_EndGame"));
            // Both frames are drawn with the interface, over the darkening; the endless mode's not at all.
            CInstance* endless = h->FirstInstance("B_InfiniteMode");
            ASSERT_NE(endless, nullptr);
            EXPECT_EQ(h->InstanceReal(endless, "image_alpha"), 0);
        }
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "10-runover"));
        ASSERT_TRUE(StepTo(ButtonAction("B_EndGame"), "Recap"));
        h->RunFrames(60);
        ASSERT_NO_FATAL_FAILURE(Picture(mode, "11-recap"));
        ASSERT_TRUE(StepTo(ButtonAction("B_GoHomeMenu"), "Home"));
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Tail();
}

INSTANTIATE_TEST_SUITE_P(Shapes, GameWalkShapes,
                         ::testing::Values(PlayedShape{0, 1080, true}, PlayedShape{0, 1080, false},
                                           PlayedShape{1, 1200, true}, PlayedShape{1, 1200, false},
                                           PlayedShape{2, 1440, true}, PlayedShape{2, 1440, false}),
                         [](const ::testing::TestParamInfo<PlayedShape>& info) {
                             return "Height" + std::to_string(info.param.height) +
                                    (info.param.full ? "FullScreen" : "Windowed");
                         });

}  // namespace

}  // namespace e2e_game_walk
