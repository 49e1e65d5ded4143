#include "runner/debug/overlay/log_window.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "runner/core/error/console.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/debug/overlay/imgui_compat.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/windows.h"
#include "runner/library/general/general.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/datafile/game_data.h"

namespace {

std::mutex g_ImGuiTextMutex;
std::string g_log;
ConsoleLogHookFunction g_nextSink = nullptr;

void Sink(const char* line) {
    DebugLog_Append(line);
    if (g_nextSink) g_nextSink(line);
}

// ---- completion ------------------------------------------------------------------------------

std::string g_completionText;

bool CandidateBefore(const char* a, const char* b) {
    const bool aStarts = std::strncmp(a, g_completionText.c_str(), g_completionText.size()) == 0;
    const bool bStarts = std::strncmp(b, g_completionText.c_str(), g_completionText.size()) == 0;
    if (aStarts != bStarts) return aStarts;
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la != lb) return la < lb;
    return std::strcmp(a, b) < 0;
}

class ZVLogWindow final : public ZVDebugWindowBase {
  public:
    ZVLogWindow() : ZVDebugWindowBase("Log", kDebugWindowLog) {}
    ~ZVLogWindow() override {
        for (LogText* t : history_) delete t;
    }
    void Draw() override;
    static int Callback(ImGuiInputTextCallbackData* data);
    void Complete(ImGuiInputTextCallbackData* data);

  private:
    void ClosePopup() {
        popupOpen_ = false;
        chosen_ = -1;
        highlighted_ = -1;
    }

    bool scrollToEnd_ = true;
    bool reclaimFocus_ = true;
    char input_[1024] = {};
    bool popupScroll_ = false;
    bool popupOpen_ = false;
    int32_t chosen_ = -1;
    int32_t highlighted_ = -1;
    int32_t lastWordLength_ = -1;
    std::vector<const char*> candidates_;
    std::vector<LogText*> history_;  // oldest first; entries live for the run
    int32_t cursor_ = -1;            // history position while browsing, -1 when not
};

// Where the completion word under the cursor starts: at the white space before it (counted in its
// length) or at the start of the line.
int32_t CompletionWordStart(const ImGuiInputTextCallbackData* data) {
    int32_t start = data->CursorPos;
    while (start > 0 && !std::isspace(static_cast<unsigned char>(data->Buf[start]))) --start;
    return start;
}

// The word's own first character: past that white space, which no name contains.
int32_t CompletionNameStart(const ImGuiInputTextCallbackData* data) {
    int32_t start = CompletionWordStart(data);
    while (start < data->CursorPos && std::isspace(static_cast<unsigned char>(data->Buf[start]))) ++start;
    return start;
}

void ZVLogWindow::Complete(ImGuiInputTextCallbackData* data) {
    const int32_t length = data->CursorPos - CompletionWordStart(data);
    if (length < 2) return;
    if (length == lastWordLength_) return;
    lastWordLength_ = length;
    const int32_t from = CompletionNameStart(data);
    const std::string word(data->Buf + from, static_cast<size_t>(data->CursorPos - from));
    DebugConsole_FindCandidates(&candidates_, word.c_str());
    if (!candidates_.empty()) {
        popupOpen_ = true;
        highlighted_ = 0;
        reclaimFocus_ = true;
    }
}

int ZVLogWindow::Callback(ImGuiInputTextCallbackData* data) {
    auto* w = static_cast<ZVLogWindow*>(data->UserData);
    const auto count = static_cast<int32_t>(w->candidates_.size());
    switch (data->EventFlag) {
        case ImGuiInputTextFlags_CallbackCompletion:
            w->Complete(data);
            break;
        case ImGuiInputTextFlags_CallbackHistory:
            if (w->popupOpen_) {
                // A popup left open with no candidates has nothing to move through.
                if (count == 0) break;
                if (data->EventKey == ImGuiKey_UpArrow)
                    w->highlighted_ = w->highlighted_ <= 0 ? count - 1 : w->highlighted_ - 1;
                else if (data->EventKey == ImGuiKey_DownArrow)
                    w->highlighted_ = (w->highlighted_ + 1) % count;
                w->popupScroll_ = true;
            } else {
                const auto size = static_cast<int32_t>(w->history_.size());
                if (size == 0) break;
                if (w->cursor_ < 0)
                    w->cursor_ = size - 1;
                else if (data->EventKey == ImGuiKey_UpArrow)
                    w->cursor_ = w->cursor_ == 0 ? size - 1 : w->cursor_ - 1;
                else if (data->EventKey == ImGuiKey_DownArrow)
                    w->cursor_ = w->cursor_ == size - 1 ? 0 : w->cursor_ + 1;
                data->DeleteChars(0, data->BufTextLen);
                data->InsertChars(0, w->history_[static_cast<size_t>(w->cursor_)]->text.c_str());
            }
            break;
        case ImGuiInputTextFlags_CallbackAlways:
            if (!w->popupOpen_) break;
            if (w->chosen_ == -1) {
                w->Complete(data);
                break;
            }
            if (w->chosen_ < count) {
                // The chosen name takes the word's place; the white space before it stays, so an
                // argument stays apart from the command.
                const int32_t start = CompletionNameStart(data);
                data->DeleteChars(start, data->CursorPos - start);
                data->InsertChars(start, w->candidates_[static_cast<size_t>(w->chosen_)]);
            }
            w->ClosePopup();
            break;
        default:
            break;
    }
    return 0;
}

void ZVLogWindow::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    const bool began = ImGui::Begin("console", &open);
    ImVec2 rectMin, rectSize;
    if (began) {
        {
            std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
            const ImGuiStyle& style = ImGui::GetStyle();
            ImGui::BeginChild("scrolling",
                              ImVec2(0, -(style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing())));
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
            ImGui::TextUnformatted(g_log.c_str(), g_log.c_str() + g_log.size());
            if (scrollToEnd_) ImGui::SetScrollHereY(1.0f);
            ImGui::PopStyleVar();
            ImGui::EndChild();
        }
        ImGui::Separator();
        if (ImGui::IsWindowAppearing() || reclaimFocus_) {
            ImGui::SetKeyboardFocusHere(0);
            reclaimFocus_ = false;
        }
        ImGui::PushItemWidth(-12 * ImGui::GetStyle().ItemSpacing.x);
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                    ImGuiInputTextFlags_CallbackCompletion |
                                    ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
        if (popupOpen_) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
        if (ImGui::InputText("##Console", input_, sizeof(input_), flags, Callback, this)) {
            if (popupOpen_) {
                chosen_ = highlighted_;
            } else {
                scrollToEnd_ = true;
                auto* entry = new LogText(input_);
                std::vector<char*> args = DebugConsole_SplitLine(input_);
                if (!args.empty()) {
                    history_.push_back(entry);
                    if (MainConsole) MainConsole->Output(">%s\n", entry->text.c_str());
                    DebugConsole_Execute(static_cast<int32_t>(args.size()), args.data());
                } else {
                    delete entry;
                }
                input_[0] = 0;
                reclaimFocus_ = true;
                cursor_ = -1;
                popupOpen_ = false;
                highlighted_ = -1;
            }
        }
        if (chosen_ != -1) ImGui::SetKeyboardFocusHere(-1);
        rectMin = ImGui::GetItemRectMin();
        rectSize = ImGui::GetItemRectSize();
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
            !ImGui::IsMouseClicked(0)) {
            if (ImGuiCompat_IsKeyPressed(OverlayKey_Escape, true)) {
                ClosePopup();
                input_[0] = 0;
            }
            ImGui::SetKeyboardFocusHere(-1);
        }
        ImGui::PopItemWidth();
        ImGui::SameLine();
        if (ImGui::Button("Clear")) DebugLog_Clear();
        ImGui::SameLine();
        if (ImGui::Button("Copy")) ImGui::LogToClipboard(-1);
    }
    SaveCollapsedState();
    const bool consoleFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::End();
    if (!popupOpen_ || !began) return;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::SetNextWindowPos(ImVec2(rectMin.x, rectMin.y + rectSize.y), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(rectSize.x - 60, 4 * ImGui::GetFrameHeightWithSpacing()));
    ImGui::Begin("input_popup", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                     ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
    ImGuiCompat_PushTabStop(false);
    for (int32_t i = 0; i < static_cast<int32_t>(candidates_.size()); ++i) {
        const bool lit = i == highlighted_;
        if (lit) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
        ImGui::PushID(i);
        if (ImGui::Selectable(candidates_[static_cast<size_t>(i)], lit)) chosen_ = i;
        ImGui::PopID();
        if (lit) {
            if (popupScroll_) {
                ImGui::SetScrollHereY(0.5f);
                popupScroll_ = false;
            }
            ImGui::PopStyleColor();
        }
    }
    const bool popupFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGuiCompat_PopTabStop();
    ImGui::End();
    ImGui::PopStyleVar();
    if (!consoleFocused && !popupFocused) popupOpen_ = false;
}

// ---- running a command ---------------------------------------------------------------------------

void MakeArgument(RValue* out, const char* text) {
    if (!text) {
        ConstructValueUnset(out);
        out->kind = VALUE_UNDEFINED;
        return;
    }
    const size_t n = std::strlen(text);
    if (text[0] == '"') {
        // The first character goes, and the last one whatever it is.
        const std::string inner = n >= 2 ? std::string(text + 1, n - 2) : std::string();
        RValue_InitString(out, inner.c_str());
        return;
    }
    if (std::strcmp(text, "global") == 0) {
        SetValueToObject(out, g_GlobalObject);
        return;
    }
    int32_t assetType = -1;
    if (Asset_FindByName(text, &assetType) >= 0) {
        Asset_RefByName(text, out);
        return;
    }
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0) {
        ConstructValueBool(out, text[0] == 't' ? 1 : 0);
        return;
    }
    double d = 0;
    if (String_ParseReal(text, &d)) {
        ConstructValueReal(out, d);
        return;
    }
    RValue_InitString(out, text);
}

std::string MemberText(KKObjectBase* object, const char* member) {
    RValue v;
    ConstructValueReal(&v, 0);
    std::string text;
    if (Variable_GetFromObject(object, Variable_FindIdByName(member), ARRAY_INDEX_NONE, &v, false, false) &&
        RValue_Kind(&v) == VALUE_STRING)
        text = RValue_StringText(&v);
    FreeValue(&v);
    return text;
}

std::string ExceptionText(const RValue* thrown) {
    std::string out = "ERROR : ";
    KKObjectBase* object = RValue_Kind(thrown) == VALUE_OBJECT ? thrown->obj : nullptr;
    if (!object) return out + "\n";
    out += MemberText(object, "message") + "\n";
    RValue stack;
    ConstructValueReal(&stack, 0);
    if (Variable_GetFromObject(object, Variable_FindIdByName("stacktrace"), ARRAY_INDEX_NONE, &stack, false,
                               false) &&
        RValue_Kind(&stack) == VALUE_ARRAY) {
        for (int32_t i = 0;; ++i) {
            RValue* element = Array_ElementOrNull(&stack, i);
            if (!element) break;
            if (RValue_Kind(element) == VALUE_STRING) out += RValue_StringText(element);
            out += "\n";
        }
    }
    FreeValue(&stack);
    return out;
}

}  // namespace

ZVDebugWindowBase* DebugOverlay_MakeLogWindow() {
    return new ZVLogWindow();
}

void DebugLog_Append(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
    g_log += text;
    const size_t n = g_log.size();
    if (n <= kDebugLogLimit) return;
    const size_t cut = n - kDebugLogLimit;
    for (size_t i = 0; i < n; ++i) {
        const char c = g_log[i];
        if (c != '\n' && c != '\r') continue;
        size_t end = i + 1;
        if (end < n && (g_log[end] == '\n' || g_log[end] == '\r') && g_log[end] != c) ++end;
        if (end > cut) {
            g_log.erase(0, end);
            return;
        }
        i = end - 1;
    }
}

void DebugLog_InstallSink() {
    if (g_ConsoleHooks.logLine == Sink) return;
    g_nextSink = g_ConsoleHooks.logLine;
    g_ConsoleHooks.logLine = Sink;
}

std::string DebugLog_Text() {
    std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
    return g_log;
}

void DebugLog_Clear() {
    std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
    g_log.clear();
}

std::vector<char*> DebugConsole_SplitLine(char* line) {
    std::vector<char*> tokens;
    char* p = line;
    while (*p) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        tokens.push_back(p);
        bool quoted = false;
        while (*p && (quoted || !std::isspace(static_cast<unsigned char>(*p)))) {
            if (*p == '"') quoted = !quoted;
            ++p;
        }
        if (*p) *p++ = 0;
    }
    return tokens;
}

void DebugConsole_FindCandidates(std::vector<const char*>* candidates, const char* text) {
    candidates->clear();
    const auto contains = [&](const char* name) { return name && std::strstr(name, text) != nullptr; };
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinFunction impl = nullptr;
        int32_t argc = 0;
        Function_GetByIndex(i, &name, &impl, &argc);
        if (!name || name[0] == '@' || (name[0] && name[1] == '@')) continue;
        if (contains(name)) candidates->push_back(name);
    }
    for (int32_t i = 0; i < BuiltinVar_Count(); ++i)
        if (contains(BuiltinVar_GetName(i))) candidates->push_back(BuiltinVar_GetName(i));
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        const CObject* object = Object_Get(i);
        if (object && contains(object->name)) candidates->push_back(object->name);
    }
    for (uint32_t i = 0;; ++i) {
        const char* s = GameData_StringTableText(i);
        if (!s) break;
        if (!contains(s) || std::strpbrk(s, " \r\n@")) continue;
        const bool seen = std::any_of(candidates->begin(), candidates->end(),
                                      [&](const char* c) { return std::strcmp(c, s) == 0; });
        if (!seen) candidates->push_back(s);
    }
    g_completionText = text;
    std::sort(candidates->begin(), candidates->end(), CandidateBefore);
}

void DebugConsole_Execute(int32_t count, char** texts) {
    if (count < 1 || !texts[0]) return;
    int32_t id = -1;
    if (!Function_FindIdByName(texts[0], &id) || id < 0) id = Script_FindIndexByName(texts[0]);
    if (id < 0) {
        const int32_t var = BuiltinVar_FindIndex(texts[0]);
        if (var < 0) {
            if (MainConsole) MainConsole->Output("ERROR : unknown command \"%s\"\n", texts[0]);
            return;
        }
        RValue result;
        ConstructValueReal(&result, 0);
        BuiltinVar_Read(reinterpret_cast<CInstance*>(g_GlobalObject), var, 0, &result);
        const std::string text = DebugView_ValueText(&result);
        FreeValue(&result);
        if (MainConsole) MainConsole->Output("%s\n", text.c_str());
        return;
    }
    std::vector<RValue> args(static_cast<size_t>(count));
    ConstructValueReal(&args[0], id);
    for (int32_t i = 1; i < count; ++i) MakeArgument(&args[static_cast<size_t>(i)], texts[i]);
    RValue result;
    ConstructValueUnset(&result);
    result.kind = VALUE_UNDEFINED;
    std::string output;
    int32_t executeId = -1;
    const char* name = nullptr;
    BuiltinFunction execute = nullptr;
    int32_t argc = 0;
    if (Function_FindIdByName("script_execute", &executeId) && executeId >= 0)
        Function_GetByIndex(executeId, &name, &execute, &argc);
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    try {
        if (execute) execute(result, global, global, count, args.data());
        output = DebugView_ValueText(&result);
    } catch (const KKZVLException& thrown) {
        output = ExceptionText(&thrown.value);
    } catch (...) {
        output = "ERROR : unhandled exception";
    }
    if (MainConsole) MainConsole->Output("%s\n", output.c_str());
    FreeValue(&result);
    for (RValue& v : args) FreeValue(&v);
}
