#include "tools/zvpack/lib/glsl.h"

#include "tools/zvpack/lib/cache/content_cache.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

std::string g_validator = "glslangValidator";

// Largest validator output kept; a source cannot make the builder hold more.
constexpr size_t kMaxOutput = 1 << 20;

struct RunResult {
    bool started = false;
    int status = -1;  // exit code, -1 when killed or not run
    std::string output;
    std::string why;  // why it could not be run
};

// Runs argv with `input` on its standard input; standard output and error are gathered together.
// The input goes through an in-memory file, so a validator that stops reading early cannot stall
// or signal the builder.
RunResult Run(const std::vector<std::string>& args, const std::string& input) {
    RunResult r;
    int in = memfd_create("glsl-source", MFD_CLOEXEC);
    if (in < 0) {
        r.why = std::strerror(errno);
        return r;
    }
    for (size_t sent = 0; sent < input.size();) {
        ssize_t n = write(in, input.data() + sent, input.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r.why = std::strerror(errno);
            close(in);
            return r;
        }
        sent += static_cast<size_t>(n);
    }
    lseek(in, 0, SEEK_SET);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        r.why = std::strerror(errno);
        close(in);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    close(out[1]);
    if (rc != 0) {
        r.why = std::strerror(rc);
        close(out[0]);
        return r;
    }
    r.started = true;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (r.output.size() < kMaxOutput) r.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// One line of the validator's reflection: "name: key value, key value, ...".
struct Reflected {
    std::string name;
    std::map<std::string, std::string> fields;
    long Number(const char* key, long otherwise = -1) const {
        auto it = fields.find(key);
        if (it == fields.end()) return otherwise;
        return std::strtol(it->second.c_str(), nullptr, key == std::string("type") ? 16 : 10);
    }
};

bool ParseLine(const std::string& line, Reflected* out) {
    size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0) return false;
    out->name = line.substr(0, colon);
    std::stringstream rest(line.substr(colon + 2));
    std::string field;
    while (std::getline(rest, field, ',')) {
        size_t start = field.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        size_t space = field.find(' ', start);
        if (space == std::string::npos) continue;
        out->fields[field.substr(start, space - start)] = field.substr(space + 1);
    }
    return true;
}

struct Reflection {
    std::vector<Reflected> uniforms, blocks, inputs;
};

Reflection ParseReflection(const std::string& output) {
    Reflection r;
    std::vector<Reflected>* section = nullptr;
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "Uniform reflection:") {
            section = &r.uniforms;
        } else if (line == "Uniform block reflection:") {
            section = &r.blocks;
        } else if (line == "Pipeline input reflection:") {
            section = &r.inputs;
        } else if (!line.empty() && line.back() == ':') {
            section = nullptr;  // sections this device has no use for
        } else if (section != nullptr) {
            Reflected item;
            if (ParseLine(line, &item)) section->push_back(item);
        }
    }
    return r;
}

// What a uniform type is, for the blob: type code 0 scalar, 1 vector, 5 matrix.
struct UniformShape {
    long glType;
    int32_t type, columns, rows;
};
constexpr UniformShape kShapes[] = {
    {0x1406, 0, 1, 1}, {0x8B50, 1, 2, 1}, {0x8B51, 1, 3, 1}, {0x8B52, 1, 4, 1},  // float, vec2-4
    {0x1404, 0, 1, 1}, {0x8B53, 1, 2, 1}, {0x8B54, 1, 3, 1}, {0x8B55, 1, 4, 1},  // int, ivec2-4
    {0x1405, 0, 1, 1}, {0x8DC6, 1, 2, 1}, {0x8DC7, 1, 3, 1}, {0x8DC8, 1, 4, 1},  // uint, uvec2-4
    {0x8B56, 0, 1, 1}, {0x8B57, 1, 2, 1}, {0x8B58, 1, 3, 1}, {0x8B59, 1, 4, 1},  // bool, bvec2-4
    {0x8B5A, 5, 2, 2}, {0x8B5B, 5, 3, 3}, {0x8B5C, 5, 4, 4},                     // mat2-4
    {0x8B65, 5, 2, 3}, {0x8B66, 5, 2, 4}, {0x8B67, 5, 3, 2},                     // mat2x3, 2x4, 3x2
    {0x8B68, 5, 3, 4}, {0x8B69, 5, 4, 2}, {0x8B6A, 5, 4, 3},                     // mat3x4, 4x2, 4x3
};
constexpr long kSamplerTypes[] = {0x8B5D, 0x8B5E, 0x8B5F, 0x8B60, 0x8B62, 0x8DC1, 0x9108,
                                  0x8DCA, 0x8DD2, 0x8B63, 0x8B64, 0x8DC5, 0x8DC4};

const UniformShape* ShapeOf(long glType) {
    for (const UniformShape& s : kShapes)
        if (s.glType == glType) return &s;
    return nullptr;
}

bool IsSampler(long glType) {
    return std::find(std::begin(kSamplerTypes), std::end(kSamplerTypes), glType) != std::end(kSamplerTypes);
}

// Bytes of one element in a std140 block: matrices take a 16-byte register per column.
int32_t ElementBytes(const UniformShape& s) {
    return s.type == 5 ? s.columns * 16 : s.columns * 4;
}

// "in_TEXCOORD1" -> ("TEXCOORD", 1).
bool SplitInput(const std::string& name, std::string* semantic, int32_t* index) {
    if (name.rfind("in_", 0) != 0) return false;
    size_t digits = name.size();
    while (digits > 3 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    if (digits == 3 || digits == name.size() || name.size() - digits > 3) return false;
    *semantic = name.substr(3, digits - 3);
    *index = std::atoi(name.c_str() + digits);
    return true;
}

// The validator's output without its first line (the name of its input, "stdin").
std::string Trimmed(const std::string& output) {
    std::string s = output;
    if (s.rfind("stdin\n", 0) == 0) s.erase(0, 6);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

void Zvpack_SetGlslValidator(const std::string& program) {
    g_validator = program.empty() ? "glslangValidator" : program;
}

bool Zvpack_ReflectGlsl(const std::string& shaderName, GlslStage stage, const std::string& source,
                        ShaderBlobInfo* blob, std::string* error) {
    const bool pixel = stage == GlslStage::Pixel;
    const std::string where = "shader \"" + shaderName + "\", " + (pixel ? "pixel" : "vertex") + " stage: ";
    auto fail = [&](const std::string& why) {
        if (error) *error = where + why;
        return false;
    };
    // Running the validator costs most of a small content build, so an accepted source's reflection
    // is kept in the content cache by the source's digest (refusals are always run again).
    ContentCache* cache = Zvpack_GetContentCache();
    const std::string key = "glsl reflection " + std::string(pixel ? "frag " : "vert ") + g_validator + " " +
                            Zvpack_DigestHex(source.data(), source.size());
    std::vector<uint8_t> stored;
    std::string output;
    if (cache && cache->Get(key, &stored)) {
        output.assign(stored.begin(), stored.end());
    } else {
        RunResult run = Run({g_validator, "--stdin", "-S", pixel ? "frag" : "vert", "-l", "-q",
                             "--reflect-all-block-variables"},
                            source);
        if (!run.started)
            return fail("cannot run " + g_validator + " (Debian package glslang-tools): " + run.why);
        if (run.status != 0) return fail("the GLSL source was refused:\n" + Trimmed(run.output));
        output = run.output;
        if (cache) cache->Put(key, std::vector<uint8_t>(output.begin(), output.end()));
    }

    Reflection r = ParseReflection(output);
    ShaderBlobInfo info;
    info.source = source;
    const int32_t base = pixel ? 16 : 0;
    std::sort(r.blocks.begin(), r.blocks.end(),
              [](const Reflected& a, const Reflected& b) { return a.Number("index") < b.Number("index"); });
    std::map<long, int32_t> blockOf;  // the validator's block index -> position in the blob
    for (const Reflected& b : r.blocks) {
        long binding = b.Number("binding");
        if (binding < base || binding >= base + 14)
            return fail("uniform block " + b.name + " has binding " + std::to_string(binding) +
                        "; this stage's blocks use bindings " + std::to_string(base) + " to " +
                        std::to_string(base + 13));
        blockOf[b.Number("index")] = static_cast<int32_t>(info.buffers.size());
        info.buffers.push_back(
            {b.name, static_cast<int32_t>(binding - base), static_cast<int32_t>(b.Number("size"))});
    }
    for (const Reflected& u : r.uniforms) {
        long type = u.Number("type");
        long block = u.Number("index");
        if (block < 0) {
            if (!IsSampler(type))
                return fail("uniform " + u.name +
                            " lies outside a uniform block; uniforms are set through std140 blocks");
            info.samplers.push_back({u.name, static_cast<int32_t>(std::max(0L, u.Number("binding")))});
            continue;
        }
        const UniformShape* shape = ShapeOf(type);
        if (shape == nullptr)
            return fail("uniform " + u.name + " has a type that cannot be set from scripts");
        auto at = blockOf.find(block);
        if (at == blockOf.end()) return fail("uniform " + u.name + " names no uniform block");
        bool array = u.fields.count("arrayStride") != 0;
        int32_t elements = array ? static_cast<int32_t>(u.Number("size", 1)) : 0;
        int32_t size = ElementBytes(*shape);
        if (array && elements > 1) size += (elements - 1) * static_cast<int32_t>(u.Number("arrayStride"));
        info.uniforms.push_back({u.name, at->second, static_cast<int32_t>(u.Number("offset")), size,
                                 shape->type, shape->columns, shape->rows, elements});
    }
    if (!pixel) {
        for (const Reflected& in : r.inputs) {
            if (in.name.rfind("gl_", 0) == 0) continue;
            std::string semantic;
            int32_t index = 0;
            if (!SplitInput(in.name, &semantic, &index))
                return fail("vertex input " + in.name +
                            " is not named in_<SEMANTIC><index> (for example in_POSITION0)");
            info.inputs.push_back({semantic, index});
        }
    }
    *blob = std::move(info);
    return true;
}

bool Zvpack_ShaderFromGlsl(const std::string& name, const std::string& vertexSource,
                           const std::string& pixelSource, ShaderInfo* out, std::string* error) {
    ShaderBlobInfo vertex, pixel;
    if (!Zvpack_ReflectGlsl(name, GlslStage::Vertex, vertexSource, &vertex, error) ||
        !Zvpack_ReflectGlsl(name, GlslStage::Pixel, pixelSource, &pixel, error))
        return false;
    ShaderInfo info;
    info.name = name;
    info.kind = 1;
    for (const auto& in : vertex.inputs)
        info.attributes.push_back("in_" + in.name + std::to_string(in.value));
    info.vertex = Zvpack_MakeShaderBlob(vertex);
    info.pixel = Zvpack_MakeShaderBlob(pixel);
    *out = std::move(info);
    return true;
}
