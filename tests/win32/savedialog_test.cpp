#include "app/win32/TSaveDialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

// Only Cancel is silent: a dialog that could not be shown is reported with its code, not
// taken for the user's Cancel.
TEST(SaveDialogResult, CancelIsSilentAndAFailureIsReportedWithItsCode) {
    EXPECT_TRUE(saveDialogChosen(S_OK));
    EXPECT_FALSE(saveDialogChosen(HRESULT_FROM_WIN32(ERROR_CANCELLED)));
    for (const HRESULT failed :
         {E_FAIL, E_OUTOFMEMORY, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)}) {
        try {
            saveDialogChosen(failed);
            ADD_FAILURE() << std::hex << failed << " was not reported";
        } catch (const std::runtime_error& e) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(failed));
            EXPECT_NE(std::string(e.what()).find(code), std::string::npos) << e.what();
        }
    }
}
