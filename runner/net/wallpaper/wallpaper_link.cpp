#include "runner/net/wallpaper/wallpaper_link.h"

#include <json-c/json.h>

#include <cstring>
#include <memory>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/net/socket.h"
#include "runner/net/wallpaper/wallpaper_config.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/object/object.h"
#include "runner/shell/json/json_text.h"
#include "runner/shell/window/main_window.h"

namespace {

constexpr int32_t kOtherConfigChanged = 79;
constexpr int32_t kOtherSubscriptionData = 81;
constexpr uint32_t kMemberFlags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

NetworkManager* g_Link = nullptr;
int32_t g_Port = NetworkManager::kHostPort;

// A struct {"type": ..., "value": ...} held from C++: a root of the collector while it is kept.
struct Wrapper {
    KKObjectBase* object = nullptr;

    void Set(const char* type, const RValue* value) {
        Clear();
        RValue holder;
        holder.kind = VALUE_UNDEFINED;
        object = WallpaperConfig_NewStruct(&holder);
        GC_AddRoot(object);
        FreeValueIfCounted(&holder);
        RValue text;
        text.flags = 0;
        RValue_InitString(&text, type);
        object->AddValue("type", &text, kMemberFlags);
        FreeValueIfCounted(&text);
        object->AddValue("value", value, kMemberFlags);
    }
    void Clear() {
        if (object) GC_RemoveRoot(object);
        object = nullptr;
    }
    RValue* Value() const { return object ? object->FindMember("value") : nullptr; }
};

Wrapper g_Config, g_SubscriptionData;
std::string g_DefinitionMessage, g_ConfigText, g_SubscriptionsMessage;

bool WallpaperMode() {
    return g_NetworkSettings.liveWallpaper;
}

bool IsStruct(const RValue* v) {
    const KKObjectBase* object = v ? ValueAsObject(v) : nullptr;
    return object && object->objectKind != OBJECT_KIND_INSTANCE;
}

// The text json_stringify gives for the value with no further arguments.
std::string Stringify(const RValue* value) {
    JsonCallScope scope(nullptr, nullptr, false, nullptr, nullptr);
    std::unique_ptr<json_object, int (*)(json_object*)> tree(Json_ObjectFromValue("", value), json_object_put);
    return Json_Print(tree.get(), JSON_C_TO_STRING_PLAIN);
}

// The JSON of a new struct {"type": type, "value": value}.
std::string Message(const char* type, const RValue* value) {
    Wrapper w;
    w.Set(type, value);
    RValue v;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    v.obj = w.object;
    std::string text = Stringify(&v);
    w.Clear();
    return text;
}

// Damage in what the host sends is reported on the console and the packet dropped: a process on
// the machine must not be able to end the game with a runtime error. Scripts get runtime errors.
bool g_FromHost = false;
void Fail(const char* text) {
    if (g_FromHost)
        MainConsole->Output("%s\n", text);
    else
        Error_Raise("%s", text);
}

void SendText(const std::string& text) {
    if (!WallpaperMode() || text.empty() || !g_Link) return;
    g_Link->SendPacket(text.data(), static_cast<uint32_t>(text.size()));
}

void ApplyConfigUpdate(const RValue* value) {
    if (!g_Config.object) return;
    if (!IsStruct(value)) {
        Fail("Error in LiveWallpaper config update. Expected object as argument.");
        return;
    }
    if (!IsStruct(g_Config.Value())) return;
    g_Config.object->AddValue("value", value, kMemberFlags);
    Event_PerformForAll(EVENT_OTHER, kOtherConfigChanged);
}

void ApplySubscriptionData(const RValue* value) {
    if (!g_SubscriptionData.object) return;
    if (!IsStruct(value)) {
        Fail("Error in LiveWallpaper config update. Expected object as argument.");
        return;
    }
    if (!IsStruct(g_SubscriptionData.Value())) return;
    g_SubscriptionData.object->AddValue("value", value, kMemberFlags);
    Event_PerformForAll(EVENT_OTHER, kOtherSubscriptionData);
}

void ResetConfig() {
    RValue parsed;
    parsed.flags = 0;
    parsed.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&parsed};
    if (!Json_ParseToValue(&parsed, g_ConfigText.c_str())) {
        Fail("JSON parse error of LiveWallpaper config update.");
        return;
    }
    ApplyConfigUpdate(&parsed);
    Wallpaper_SendConfig();
}

// ---- built-ins and variables --------------------------------------------------------------------

void F_WallpaperSetConfig(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    result.kind = VALUE_UNDEFINED;
    const RValue* definition = &args[0];
    if (RValue_Kind(definition) != VALUE_ARRAY) {
        Error_Raise("Error in LiveWallpaper config definition. Expected array.");
        return;
    }
    RValue config;
    config.flags = 0;
    config.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&config};
    KKObjectBase* target = WallpaperConfig_NewStruct(&config);
    if (!WallpaperConfig_ReadDefinition(target, definition)) {
        Error_Raise("Error parsing LiveWallpaper initial config.");
        return;
    }
    g_DefinitionMessage = Message("config_definition", definition);
    g_Config.Set("config", &config);
    g_ConfigText = Stringify(&config);
    Event_PerformForAll(EVENT_OTHER, kOtherConfigChanged);
    if (WallpaperMode()) {
        Wallpaper_SendConfigDefinition();
        Wallpaper_SendConfig();
    }
}

void F_WallpaperSetSubscriptions(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    result.kind = VALUE_UNDEFINED;
    if (!WallpaperMode()) return;
    const RValue* names = &args[0];
    const ScriptArray* arr = RValue_Kind(names) == VALUE_ARRAY ? names->arr : nullptr;
    bool mouse = false;
    for (int32_t i = 0; arr && i < arr->length; ++i) {
        const char* text = RValue_StringText(&arr->items[i]);
        if (RValue_Kind(&arr->items[i]) != VALUE_STRING || !text) {
            Error_Raise("Error in LiveWallpaper subscriptions definition. Array members should be strings.");
            return;
        }
        mouse = mouse || std::strcmp(text, "desktop_mouse") == 0;
    }
    Window_SetMouseHook(mouse);
    // {"subscriber": "win_runner", "subscriptions": a copy of the names}
    RValue value;
    value.flags = 0;
    value.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&value};
    KKObjectBase* inner = WallpaperConfig_NewStruct(&value);
    RValue subscriber;
    subscriber.flags = 0;
    RValue_InitString(&subscriber, "win_runner");
    inner->AddValue("subscriber", &subscriber, kMemberFlags);
    FreeValueIfCounted(&subscriber);
    RValue copy;
    copy.flags = 0;
    copy.kind = VALUE_UNDEFINED;
    ValueReleaseGuard copyGuard{&copy};
    Array_MakeValue(&copy, arr ? arr->length : 0, [&](RValue* cell, int32_t i) { AssignValue(cell, &arr->items[i]); });
    inner->AddValue("subscriptions", &copy, kMemberFlags);
    g_SubscriptionsMessage = Message("subscriptions", &value);
    RValue empty;
    empty.flags = 0;
    empty.kind = VALUE_UNDEFINED;
    ValueReleaseGuard emptyGuard{&empty};
    WallpaperConfig_NewStruct(&empty);
    g_SubscriptionData.Set("subscription_data", &empty);
    Wallpaper_SendSubscriptions();
}

bool GetWrapped(const Wrapper& w, RValue* result) {
    FreeValueIfCounted(result);
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    if (const RValue* v = w.Value()) AssignValue(result, v);
    return true;
}
bool GetConfig(CInstance*, int32_t, RValue* result) {
    return GetWrapped(g_Config, result);
}
bool GetSubscriptionData(CInstance*, int32_t, RValue* result) {
    return GetWrapped(g_SubscriptionData, result);
}

}  // namespace

// ---- the link ---------------------------------------------------------------------------------------

NetworkManager* NetworkManager::Get() {
    return g_Link;
}

void NetworkManager::Create() {
    if (g_Link) return;
    g_Link = new NetworkManager();
    g_Link->Connect();
}

void NetworkManager::Destroy() {
    if (!g_Link) return;
    g_Link->DropSocket();
    delete g_Link;
    g_Link = nullptr;
}

void NetworkManager::Connect() {
    if (socket_) return;
    Socket_InitWinsock();
    socket_ = new kkSocket(eSocketType_tcp);
    socket_->AllocReceiveBuffer(kBufferSize);
    connected_ = false;
    MainConsole->Output("Connecting to %s:%i...\n", host_.c_str(), g_Port);
    const int r = socket_->Connect(host_.c_str(), g_Port);
    if (r != 0) {
        MainConsole->Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", host_.c_str(), g_Port,
                            r, errno);
        DropSocket();
    }
}

void NetworkManager::DropSocket() {
    if (socket_) {
        socket_->Close();
        delete socket_;
    }
    socket_ = nullptr;
    connected_ = false;
    received_.clear();
}

int64_t NetworkManager::SendPacket(const void* bytes, uint32_t length) {
    if (!socket_ || !connected_) return -1;
    std::vector<uint8_t> packet(4 + static_cast<size_t>(length));
    for (int i = 0; i < 4; ++i) packet[i] = static_cast<uint8_t>(length >> (8 * i));
    if (length) std::memcpy(packet.data() + 4, bytes, length);
    const int64_t r = socket_->Write(packet.data(), packet.size());
    if (r < 0) MainConsole->Output("Error sending packet. Error code: %i!\n", static_cast<int>(r));
    return r;
}

void NetworkManager::HandlePacket(const std::string& text) {
    const bool wasFromHost = g_FromHost;
    g_FromHost = true;
    RValue parsed;
    parsed.flags = 0;
    parsed.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&parsed};
    if (!Json_ParseToValue(&parsed, text.c_str())) {
        Fail("JSON parse error of packet.");
    } else if (!IsStruct(&parsed)) {
        Fail("Unsupported structure of packet.");
    } else {
        KKObjectBase* packet = ValueAsObject(&parsed);
        const char* type = RValue_StringText(packet->FindMember("type"));
        const RValue* value = packet->FindMember("value");
        const bool hasValue = value && RValue_Kind(value) != VALUE_UNSET && RValue_Kind(value) != VALUE_UNDEFINED;
        if (!type || RValue_Kind(packet->FindMember("type")) != VALUE_STRING) {
            // nothing to do without a type
        } else if (std::strcmp(type, "config_update") == 0) {
            ApplyConfigUpdate(value);
        } else if (std::strcmp(type, "config_reset") == 0) {
            ResetConfig();
        } else if (std::strcmp(type, "connected") == 0) {
            if (hasValue) ApplyConfigUpdate(value);
            Wallpaper_SendConfigDefinition();
            Wallpaper_SendConfig();
            Wallpaper_SendSubscriptions();
        } else if (std::strcmp(type, "subscription_data") == 0) {
            ApplySubscriptionData(value);
        }
    }
    g_FromHost = wasFromHost;
}

void NetworkManager::Process() {
    const int64_t now = Network_Now();
    if (now - lastPing_ >= kPingInterval) {
        lastPing_ = now;
        Connect();
        if (!socket_) return;
    }
    if (!socket_) return;
    // The connect runs in the background; the ping goes out once it is through.
    if (!connected_) {
        const int ready = socket_->PollConnect();
        if (ready < 0) {
            DropSocket();
            return;
        }
        if (ready == 0) return;
        connected_ = true;
        static const char kPing[] = "{\"type\": \"ping\"}";
        if (SendPacket(kPing, sizeof kPing - 1) < 0) {
            DropSocket();
            return;
        }
    } else if (lastPing_ == now) {
        static const char kPing[] = "{\"type\": \"ping\"}";
        if (SendPacket(kPing, sizeof kPing - 1) < 0) {
            DropSocket();
            return;
        }
    }
    if (socket_->BytesAvailable() <= 0) return;
    std::vector<uint8_t> chunk(kBufferSize);
    for (;;) {
        const int64_t n = socket_->Read(chunk.data(), chunk.size(), 0);
        if (n <= 0) break;
        MainConsole->Output("NetworkManager::Process, read %i bytes.\n", static_cast<int>(n));
        received_.insert(received_.end(), chunk.begin(), chunk.begin() + n);
        while (received_.size() >= 4) {
            const uint32_t length = received_[0] | (received_[1] << 8) | (received_[2] << 16) |
                                    (static_cast<uint32_t>(received_[3]) << 24);
            if (length > kMaxPacket) {
                MainConsole->Output("NetworkManager::Process, a packet of %u bytes is refused.\n", length);
                DropSocket();
                return;
            }
            if (received_.size() - 4 < length) break;
            const std::string text(received_.begin() + 4, received_.begin() + 4 + length);
            MainConsole->Output("NetworkManager::Process, processing message of %i bytes: %s.\n",
                                static_cast<int>(length), text.c_str());
            received_.erase(received_.begin(), received_.begin() + 4 + length);
            HandlePacket(text);
            if (!socket_) return;
        }
    }
    // Bytes of a packet not yet whole stay for the next frame.
}

void WallpaperLink_SetPort(int32_t port) {
    g_Port = port;
}

void Wallpaper_SendConfigDefinition() {
    SendText(g_DefinitionMessage);
}

void Wallpaper_SendSubscriptions() {
    SendText(g_SubscriptionsMessage);
}

void Wallpaper_SendConfig() {
    if (!WallpaperMode() || !g_Config.object) return;
    RValue v;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    v.obj = g_Config.object;
    SendText(Stringify(&v));
}

void Wallpaper_ProcessMessages() {
    if (WallpaperMode() && g_Link) g_Link->Process();
}

void Wallpaper_RegisterBuiltins() {
    Function_Register("wallpaper_set_config", F_WallpaperSetConfig, 1);
    Function_Register("wallpaper_set_subscriptions", F_WallpaperSetSubscriptions, 1);
}

void Wallpaper_RegisterVariables() {
    static const BuiltinCatalogueProvision kProvisions[] = {
        {"wallpaper_config", GetConfig, nullptr},
        {"wallpaper_subscription_data", GetSubscriptionData, nullptr},
    };
    BuiltinCatalogue_ProvideAll(kProvisions);
}

void Wallpaper_Reset() {
    g_Config.Clear();
    g_SubscriptionData.Clear();
    g_DefinitionMessage.clear();
    g_ConfigText.clear();
    g_SubscriptionsMessage.clear();
}
