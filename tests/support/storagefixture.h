#pragma once

#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include "tests/support/fakedialog.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using testsupport::FakeDialog;

// A start-up folder to run in, a folder to save passwords into, and the module state of
// the save commands reset before and after each test.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetState();
        std::filesystem::current_path(start.path());
    }

    void TearDown() override {
        if (tarnwick::txt.isOpen()) {
            ADD_FAILURE() << "a file is still open";
            try {
                tarnwick::txt.close();
            } catch (...) {
            }
        }
        resetState();
    }

    static void resetState() {
        tarnwick::dirinfo0.clear();
        tarnwick::dirinfo.clear();
        tarnwick::FileDum.clear();
    }

    rtl::NativeString dirinfoFile() const { return start / "dirinfo"; }

    // A folder or password as one line of a text file.
    static std::string line(rtl::NativeStringView text) { return rtl::toLocal8Bit(text) + "\r\n"; }

    testsupport::TempDir start; // the working directory at start-up
    testsupport::TempDir out;   // where passwords are saved
    testsupport::CwdGuard cwd;  // declared last: the folders go after the cwd is restored
};

// Saves after start-up has loaded the remembered folder.
class SavePassword : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        tarnwick::loadSaveFolder();
    }

    // Saves a password to `chosen` and expects the I/O error `code`, with no file left open.
    void expectSaveFails(const rtl::NativeString& chosen, int code) {
        FakeDialog dialog{"Pw1#x", chosen};
        EXPECT_TRUE(testsupport::failsWith(code, [&] { dialog.save(); }));
        EXPECT_EQ(tarnwick::FileDum, chosen);
    }

    // After a failure, the next save into a usable folder works completely.
    void expectNextSaveWorks() {
        FakeDialog next{"next", out / "next.txt"};
        next.save();
        EXPECT_EQ(testsupport::readBytes(out / "next.txt"), "next\r\n");
        EXPECT_EQ(testsupport::readBytes(dirinfoFile()), line(out.str()));
    }

    std::vector<std::string> filesIn(const testsupport::TempDir& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
