// The local platform: up only when an account is configured; achievements and statistics kept in a
// JSON file of its own, read at init and written through the store. Achievements are kept also while
// the platform is off (a game uses one as a flag of the player's progress); statistics are not.
#include <string>
#include <string_view>
#include <vector>

#include "platform/steam/steam.h"

namespace {

struct LocalState {
    SteamSettings settings;
    SteamStore store;
    bool up = false;
    bool loaded = false;  // the file has been read
    SteamRecords records;
    // A damaged file is kept aside once, before the first write replaces it.
    bool keepDamaged = false;
    std::string damagedBytes;
    bool statsDirty = false;
    int64_t updates = 0;
    int64_t lastWrite = 0;
    bool screenshotPending = false;
    std::vector<std::string> handed;
};

LocalState& State() {
    static LocalState state;
    return state;
}

// A log line is joined from its parts in place: chains of + over short literals drew false
// out-of-bounds warnings from GCC 12 once inlined.
template <typename... Parts>
void Log(const Parts&... parts) {
    if (!State().store.log) return;
    std::string line;
    (line.append(std::string_view(parts)), ...);
    State().store.log(line.c_str());
}

// The names the platform accepts: non-empty and of a sensible length.
bool ValidName(const std::string& name) {
    return !name.empty() && name.size() <= 128;
}

void Load() {
    LocalState& s = State();
    s.loaded = true;
    s.records = SteamRecords{};
    s.keepDamaged = false;
    s.damagedBytes.clear();
    std::string text;
    if (!s.store.read || !s.store.read(kSteamStatsFile, &text)) return;
    std::string why;
    if (!Steam_RecordsFromJson(text, &s.records, &why)) {
        Log("Platform: ", kSteamStatsFile, " is damaged (", why, "); starting with no ",
            "achievements or statistics, the file is kept as ", kSteamDamagedStatsFile);
        s.records = SteamRecords{};
        s.keepDamaged = true;
        s.damagedBytes = std::move(text);
    } else if (!why.empty()) {
        Log("Platform: ", kSteamStatsFile, ": entries dropped: ", why);
    }
}

void Write() {
    LocalState& s = State();
    if (!s.store.write) return;
    if (s.keepDamaged) {
        if (!s.store.write(kSteamDamagedStatsFile, s.damagedBytes)) {
            Log("Platform: could not keep the damaged ", kSteamStatsFile, " as ", kSteamDamagedStatsFile,
                "; it is left in place");
            return;
        }
        s.keepDamaged = false;
        s.damagedBytes.clear();
    }
    if (!s.store.write(kSteamStatsFile, Steam_RecordsToJson(s.records))) {
        Log("Platform: could not write ", kSteamStatsFile);
        return;
    }
    s.statsDirty = false;
    s.lastWrite = s.updates;
}

bool Init() {
    LocalState& s = State();
    if (s.up) return true;
    if (s.settings.accountId == 0) return false;
    Load();
    s.up = true;
    return true;
}

bool Initialised() {
    return State().up;
}

std::string Language() {
    return State().settings.language;
}

uint32_t AccountId() {
    return State().up ? State().settings.accountId : 0;
}

bool Handheld() {
    return State().up && State().settings.handheld;
}

bool GetAchievement(const std::string& name) {
    LocalState& s = State();
    if (!s.loaded) Load();
    const auto it = s.records.achievements.find(name);
    return it != s.records.achievements.end() && it->second;
}

bool SetAchievement(const std::string& name) {
    LocalState& s = State();
    if (!ValidName(name)) return false;
    if (!s.loaded) Load();
    bool& unlocked = s.records.achievements[name];
    if (!unlocked) {
        unlocked = true;
        Write();
    }
    return true;
}

int32_t GetStatInt(const std::string& name) {
    const LocalState& s = State();
    if (!s.up) return 0;
    const auto it = s.records.stats.find(name);
    return it == s.records.stats.end() ? 0 : it->second;
}

bool SetStatInt(const std::string& name, int32_t value) {
    LocalState& s = State();
    if (!s.up || !ValidName(name)) return false;
    int32_t& stored = s.records.stats[name];
    if (stored != value) s.statsDirty = true;
    stored = value;
    return true;
}

void Update() {
    LocalState& s = State();
    if (!s.up) return;
    ++s.updates;
    if (s.updates == s.settings.screenshotAtUpdate) s.screenshotPending = true;
    if (s.statsDirty && s.updates - s.lastWrite >= kSteamStatsWriteInterval) Write();
}

bool ScreenshotRequested() {
    LocalState& s = State();
    if (!s.up || !s.screenshotPending) return false;
    s.screenshotPending = false;
    return true;
}

bool SendScreenshot(const std::string& file, int32_t width, int32_t height) {
    LocalState& s = State();
    if (!s.up || file.empty()) return false;
    s.handed.push_back(file + " " + std::to_string(width) + " " + std::to_string(height));
    Log("Platform: screenshot " + file + " handed over (" + std::to_string(width) + "x" +
        std::to_string(height) + ")");
    return true;
}

// There is no overlay to open a page in.
bool OverlayBrowser(const std::string&) {
    return false;
}

bool ResetAll() {
    LocalState& s = State();
    if (!s.loaded) Load();
    s.records = SteamRecords{};
    Write();
    return true;
}

void Flush() {
    if (State().up && State().statsDirty) Write();
}

void Shutdown() {
    Flush();
    State().up = false;
}

const SteamDriver kLocal = {
    "local",        Init,           Initialised, Language,   AccountId, Handheld,
    GetAchievement, SetAchievement, GetStatInt,  SetStatInt, Update,    ScreenshotRequested,
    SendScreenshot, OverlayBrowser, ResetAll,    Shutdown,   Flush,
};

}  // namespace

const SteamDriver* Steam_LocalDriver() {
    return &kLocal;
}

void Steam_ConfigureLocal(const SteamSettings& settings, const SteamStore& store) {
    LocalState& s = State();
    s = LocalState{};
    s.settings = settings;
    s.store = store;
}

const SteamStore& Steam_LocalStore() {
    return State().store;
}

void Steam_RequestScreenshot() {
    State().screenshotPending = true;
}

const std::vector<std::string>& Steam_HandedScreenshots() {
    return State().handed;
}
