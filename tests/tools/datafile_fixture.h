// Builds data files with the zvpack library and loads them into the runner's loader, with the
// loader's global state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/variable/varnames.h"
#include "runner/shell/datafile/debug_file.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/options.h"
#include "tools/zvpack/lib/chunks.h"

class DataFileTest : public ::testing::Test {
  public:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        GameData_Release();
        GameData_ClearError();
        GameData_ResetChunkReaders();
        GameData_SetProcessHooks({});
        g_GameDataSwitches = GameDataSwitches{};
        g_Options = OptionSettings{};
        Option_DisableFileSandbox = false;
        g_PreGraphics = PreGraphicsSettings{};
        Function_FreeTable();
        Variable_FreeNameTables();
    }

    // A writer with a general chunk of the given version already in it.
    static GeneralInfo General(uint8_t version = 17) {
        GeneralInfo g;
        g.version = version;
        return g;
    }

    // Loads the image and runs both passes; the answers of the passes.
    static bool Load(const std::vector<uint8_t>& bytes, bool* header = nullptr, bool* process = nullptr) {
        if (!GameData_LoadImage(bytes.data(), bytes.size())) return false;
        const bool h = GameData_ReadHeaderChunks();
        const bool p = h && GameData_ProcessChunks();
        if (header) *header = h;
        if (process) *process = p;
        return h && p;
    }

    static uint32_t WordAt(size_t offset) {
        uint32_t v = 0;
        EXPECT_TRUE(GameData_View().U32(offset, &v));
        return v;
    }
};
