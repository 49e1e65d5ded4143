#include "runner/library/hash/secure_map.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/library/hash/digest.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/support/base64.h"

namespace {

void Digest(const std::string& text, uint32_t words[5]) {
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, text.data(), text.size());
    SHA1_Result(&c);
    std::memcpy(words, c.hash, sizeof c.hash);
}

}  // namespace

std::string SecureDsMap_MakePrefix(const std::string& machineId) {
    // Two texts from the identifier: digits from its characters and length mixed in, fixed.
    uint32_t sum = 0;
    for (size_t i = 0; i < machineId.size(); ++i)
        sum += static_cast<uint8_t>(machineId[i]) * static_cast<uint32_t>(i + 1);
    const std::string first = std::to_string(sum % 9973) + machineId + "7" + std::to_string(machineId.size());
    const std::string reversed(machineId.rbegin(), machineId.rend());
    const std::string second = "31" + reversed + std::to_string((sum * 17 + 5) % 100003);
    uint32_t a[5], b[5];
    Digest(first, a);
    Digest(second, b);
    char text[kSecureMapPrefixLength + 1];
    for (int i = 0; i < 5; ++i) std::snprintf(text + i * 16, 17, "%08x%08x", a[i], b[i]);
    return std::string(text, kSecureMapPrefixLength);
}

bool SecureDsMap_CheckPrefix(const char* data, size_t length) {
    if (data == nullptr || length < kSecureMapPrefixLength) return false;
    const std::string prefix = SecureDsMap_MakePrefix(Platform_GetMachineId());
    bool all = true;
    for (size_t piece = 0; piece < 10; ++piece)
        all &= std::memcmp(data + piece * 8, prefix.data() + piece * 8, 8) == 0;
    return all;
}

std::string SecureDsMap_Encode(const std::string& json) {
    // The text goes in with its terminating zero byte.
    const size_t n = json.size() + 1;
    std::vector<char> encoded((n + 2) / 3 * 4 + 1);
    base64_encode(json.c_str(), n, encoded.data(), encoded.size());
    return SecureDsMap_MakePrefix(Platform_GetMachineId()) + encoded.data();
}

bool SecureDsMap_Decode(const char* data, size_t length, std::string* json) {
    if (!SecureDsMap_CheckPrefix(data, length)) return false;
    const std::string rest(data + kSecureMapPrefixLength, length - kSecureMapPrefixLength);
    std::vector<char> decoded((rest.size() + 1) * 3 / 4 + 4, 0);
    base64_decode(rest.c_str(), decoded.size(), decoded.data(), true);
    *json = decoded.data();
    return true;
}
