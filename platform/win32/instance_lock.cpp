#include "platform/instance_lock.h"

#include <windows.h>

#include <utility>

#include "platform/win32/wide_text.h"

namespace teishutsu {
namespace {

// The guard's name in the session's namespace: a copy in another login
// session runs beside this one, as the POSIX key of session and display
// makes it there.
constexpr char kMutexName[] = "Local\\ZozozavaDoreraz_Udazi";

// NtQueryMutant's answer: a count of 1 is a free mutex, 0 or less one that
// a thread holds.
struct MutantBasicInformation {
    LONG currentCount;
    BOOLEAN ownedByCaller;
    BOOLEAN abandonedState;
};
using NtQueryMutantCall = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
constexpr DWORD kMutantQueryState = 0x0001;

HANDLE HandleOf(int stored) {
    return LongToHandle(stored);
}

}  // namespace

std::string DefaultInstanceLockPath() {
    return kMutexName;
}

std::string FallbackInstanceLockPath() {
    return kMutexName;
}

// Asked without taking the mutex: taking it, even for a moment, would make
// a copy that starts at that moment end. Windows does not say which
// process holds it; 0 stands for that.
std::optional<long> InstanceLockHolder(const std::string& nativePath, const std::string&) {
    const auto name = win32::WideFromUtf8(nativePath);
    if (!name) return std::nullopt;
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE | kMutantQueryState, FALSE, name->c_str());
    if (mutex == nullptr) return std::nullopt;
    const auto query = reinterpret_cast<NtQueryMutantCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryMutant")));
    MutantBasicInformation state{};
    const bool held = query != nullptr && query(mutex, 0, &state, sizeof state, nullptr) >= 0 &&
                      state.currentCount <= 0 && state.ownedByCaller == FALSE;
    CloseHandle(mutex);
    if (!held) return std::nullopt;
    return 0L;
}

// As the program's start does it: create or open the named mutex, then try
// to take it without waiting. Only a copy that holds it counts: a process
// that merely has a handle (a check asking whether a copy runs) never makes
// this one end. A mutex whose holder ended without releasing it is taken.
InstanceLock InstanceLock::TryAcquire(const std::string& nativePath) {
    const auto name = win32::WideFromUtf8(nativePath);
    if (!name) return {State::kUnavailable, -1};
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name->c_str());
    if (mutex == nullptr) return {State::kUnavailable, -1};
    switch (WaitForSingleObject(mutex, 0)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            // Kernel handles keep to 32 bits, so the handle fits the int.
            return {State::kAcquired, HandleToLong(mutex)};
        case WAIT_TIMEOUT:
            CloseHandle(mutex);
            return {State::kHeldElsewhere, -1};
        default:
            CloseHandle(mutex);
            return {State::kUnavailable, -1};
    }
}

InstanceLock InstanceLock::TryAcquireDefault() {
    return TryAcquire(DefaultInstanceLockPath());
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ != -1) {
            ReleaseMutex(HandleOf(fd_));
            CloseHandle(HandleOf(fd_));
        }
        state_ = other.state_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ != -1) {
        ReleaseMutex(HandleOf(fd_));
        CloseHandle(HandleOf(fd_));
    }
}

}  // namespace teishutsu
