#include "platform/running_apps.h"

#include <objbase.h>
#include <oleauto.h>
#include <tlhelp32.h>
#include <windows.h>

#include "platform/win32/native_path.h"
#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// COM for the calls of this thread, undone at the end of the question
// unless the thread had it already.
class ComScope {
  public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // RPC_E_CHANGED_MODE: the thread runs COM in the other model, usable.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT result_;
};

}  // namespace

bool Win32RunningApps::AnyRunning(const std::vector<std::string>& processNames) const {
    if (processNames.empty()) return false;
    const win32::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more != 0;
         more = Process32NextW(snapshot.get(), &entry)) {
        const auto name = win32::Utf8FromWide(entry.szExeFile);
        if (!name) continue;
        for (const std::string& wanted : processNames) {
            if (!wanted.empty() && EqualsIgnoringAsciiCase(*name, wanted)) return true;
        }
    }
    return false;
}

bool Win32RunningApps::AutomationServerRunning(const std::string& progId,
                                               const std::vector<std::string>& processNames) const {
    const ComScope com;
    const auto wideProgId = win32::WideFromUtf8(progId);
    CLSID clsid{};
    if (!com.usable() || !wideProgId || progId.empty() ||
        FAILED(CLSIDFromProgID(wideProgId->c_str(), &clsid))) {
        // No such server registered: only its processes can tell.
        return AnyRunning(processNames);
    }
    IUnknown* active = nullptr;
    if (FAILED(GetActiveObject(clsid, nullptr, &active)) || active == nullptr) return false;
    active->Release();
    return true;
}

}  // namespace teishutsu
