#include "answers/access_advice.h"

#include <cerrno>
#include <optional>

#include "platform/cp932.h"
#include "platform/file_mode.h"
#include "platform/file_system.h"
#include "platform/system_error_text.h"

namespace teishutsu {

std::string SystemReason(int systemError) {
    std::string reason = Utf8ForDisplay(SystemErrorText(systemError));
    const std::string stop = "。";
    if (reason.ends_with(stop)) reason.resize(reason.size() - stop.size());
    return reason;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string AccessAdvice(const std::string& nativePath, int systemError, AccessNeed need) {
    if (systemError == EROFS) {
        return "読み取り専用の媒体にあるので、ここでは直せません。キットを書き込める場所"
               "(ローカルのディスクなど) にコピーして、そこで試験をしてください。";
    }
#ifdef _WIN32
    // Quoted as the command prompt quotes: a name holds no '"' there.
    const std::string path = "\"" + SystemPathFromNative(nativePath) + "\"";
#else
    const std::string path = ShellQuoted(nativePath);
#endif
    const bool folder = need == AccessNeed::kUseFolder || need == AccessNeed::kWriteFolder;
    // What the owner needs: a folder is listed and entered (and written),
    // a file read or written.
    const std::uint32_t ownerBits = folder ? 0700 : need == AccessNeed::kWriteFile ? 0600 : 0400;
    const char* const chmod = folder                           ? "chmod u+rwx "
                              : need == AccessNeed::kWriteFile ? "chmod u+rw "
                                                               : "chmod u+r ";
    const std::optional<FileMode> mode = NativeFileMode(nativePath);
#ifdef _WIN32
    // Who may use a file is the access list's to say on Windows.
    if (!mode) return "アクセス許可を確かめてください (icacls " + path + ")。";
#endif
    if (!mode) return "権限を確かめてください (ls -ld " + path + ")。";
    std::string commands;
    // The superuser passes every mode; what stops it is the owner's write
    // bit the kit's read-only attribute follows.
    if (!mode->ownedByUser && !RunsAsSuperuser()) {
        commands = std::string("sudo chown ") + (folder ? "-R " : "") +
                   ShellQuoted(EffectiveUserName()) + " " + path;
    }
    if ((mode->permissionBits & ownerBits) != ownerBits) {
        if (!commands.empty()) commands += " && ";
        if (!mode->ownedByUser && !RunsAsSuperuser()) commands += "sudo ";
        commands += chmod + path;
    }
    if (commands.empty()) {
        // Owner and mode allow it: the cause lies above it (a folder on the
        // way that cannot be entered) or in an access list.
        return "上のフォルダーに入れるか、アクセス制御リストを確かめてください (namei -l " + path +
               ", getfacl " + path + ")。";
    }
    if (!mode->ownedByUser && !RunsAsSuperuser()) {
        return "持ち主がほかのユーザーなので、受験者のユーザーのものにしてください (" + commands +
               ")。";
    }
    return std::string(folder ? "持ち主にも使えない権限なので"
                       : need == AccessNeed::kWriteFile ? "持ち主にも書き込めない権限なので"
                                                        : "持ち主にも読めない権限なので") +
           "、権限を直してください (" + commands + ")。";
}

}  // namespace teishutsu
