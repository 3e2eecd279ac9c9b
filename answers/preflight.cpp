#include "answers/preflight.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "answers/access_advice.h"
#include "answers/answer_survey.h"
#include "answers/plan_findings.h"
#include "answers/presubmission_checks.h"
#include "answers/used_kit.h"
#include "common/archive_limits.h"
#include "common/candidate_entry.h"
#include "common/error.h"
#include "common/kit_ini_reader.h"
#include "common/kit_path.h"
#include "common/part_count.h"
#include "common/program_settings.h"
#include "common/settings_check.h"
#include "platform/cp932.h"
#include "platform/display_probe.h"
#include "platform/file_handle.h"
#include "platform/file_mode.h"
#include "platform/file_system.h"
#include "platform/font_families.h"
#include "platform/instance_lock.h"
#include "platform/kit_file.h"
#include "platform/system_error_text.h"

namespace teishutsu {
namespace {

// What the archive needs beyond the answer files themselves: the kit's
// INI files and logs, the entry headers, and Deflate's worst case of five
// bytes per 64 KiB block for data that does not compress.
constexpr std::uint64_t kArchiveMarginBytes = std::uint64_t{1} << 20;

// The families the screens map their design fonts onto (screens/app_fonts).
#ifdef _WIN32
// The Japanese families of Windows, under their English and Japanese names.
const char* const kJapaneseFamilies[] = {"MS UI Gothic", "MS Gothic", "ＭＳ ゴシック", "Meiryo",
                                         "メイリオ",     "Yu Gothic", "游ゴシック"};
constexpr char kMissingFontsAdvice[] =
    "日本語フォント: 見つかりません。画面の文字が表示されないので、Windows の"
    "「言語の設定」で日本語を追加してください。";
#else
const char* const kJapaneseFamilies[] = {"IPAPGothic", "IPAGothic", "IPAPゴシック", "IPAゴシック",
                                         "Noto Sans CJK JP"};
constexpr char kMissingFontsAdvice[] =
    "日本語フォント: 見つかりません。画面の文字が表示されないので、"
    "fonts-ipafont-gothic と fonts-ipafont-mincho を入れてください。";
#endif

// The native path of a kit path, for the file calls, and its form in a
// finding's text.
std::string Native(const Text& kitPath) {
    return NativePath(kitPath).value_or(Utf8ForDisplay(kitPath));
}

std::string Shown(const Text& kitPath) {
    return SystemPathFromNative(Native(kitPath));
}

// Where a proctor finds the settings template: the delivery zip on Windows,
// the installer of the Debian package elsewhere.
#ifdef _WIN32
constexpr char kSettingsTemplate[] = "配布用 zip の teishutsu.ini";
#else
constexpr char kSettingsTemplate[] = "teishutsu-install-kit";
#endif

class Findings {
  public:
    void Ok(const std::string& text) { list_.push_back({Verdict::kOk, text}); }
    void Notice(const std::string& text) { list_.push_back({Verdict::kNotice, text}); }
    void Error(const std::string& text) { list_.push_back({Verdict::kError, text}); }
    // An error about the kit file `kitPath`: a later check that finds the
    // same file at fault says nothing more, one problem being one line.
    void ErrorAbout(const Text& kitPath, const std::string& text) {
        Error(text);
        faultedKitPaths_.push_back(kitPath);
        faulted_.insert(Native(kitPath));
    }
    bool Faulted(const std::string& nativePath) const { return faulted_.contains(nativePath); }
    // Whether `errorText`, raised by the kit's INI readers, is about a file
    // already found at fault: their errors begin with the file's path.
    bool RaisedAboutFaulted(const Text& errorText) const {
        return std::ranges::any_of(faultedKitPaths_, [&](const Text& kitPath) {
            return errorText.starts_with(kitPath + " ");
        });
    }
    void Add(const PreflightFinding& finding) { list_.push_back(finding); }
    std::vector<PreflightFinding> Take() { return std::move(list_); }

  private:
    std::vector<PreflightFinding> list_;
    std::unordered_set<std::string> faulted_;
    std::vector<Text> faultedKitPaths_;
};

// The kit's INI files as the INI reader takes them (a FIFO is never opened,
// a link out of the kit is no file), and then whether they are Shift_JIS.
enum class IniFileState { kReadable, kMissing, kNotRegular, kUnreadable, kNotShiftJis };

// 16 << 20 is 16,777,216 bytes. The too-large state is reported like any other unreadable file.
constexpr std::uint64_t kMaxIniFileBytes = std::uint64_t{16} << 20;

// Converted a piece at a time, each cut at a whole character: the converter
// takes three times its input for its buffer and keeps it for the run, which
// for a 16 MiB file was most of what the check took.
bool IsShiftJis(std::string_view bytes) {
    constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
    while (!bytes.empty()) {
        const std::string_view piece = CutAtBytes(bytes, kPieceBytes);
        if (!Utf8FromCp932(piece)) return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

IniFileState ReadIniFile(const ProgramFolder& folder, const Text& path) {
    const KitFileContents file = ReadKitFile(folder.path, path, kMaxIniFileBytes);
    switch (file.state) {
        case KitFileState::kRead:
            return IsShiftJis(file.bytes) ? IniFileState::kReadable : IniFileState::kNotShiftJis;
        case KitFileState::kMissing:
            return IniFileState::kMissing;
        case KitFileState::kNotRegular:
        case KitFileState::kTooLarge:
            return IniFileState::kNotRegular;
        case KitFileState::kUnreadable:
            break;
    }
    return IniFileState::kUnreadable;
}

// Reports a kit INI file; true when it can be read.
bool CheckKitFile(Findings& findings, const ProgramFolder& folder, const Text& path,
                  bool required) {
    const std::string shown = Shown(path);
    switch (ReadIniFile(folder, path)) {
        case IniFileState::kReadable:
            findings.Ok(shown + ": 読めます (Shift_JIS)");
            return true;
        case IniFileState::kMissing:
            if (required) {
                findings.Error(shown + ": ありません。キットの配布物から入れ直してください。");
            } else {
                findings.Notice(shown + ": ありません。キットの配布物と見比べてください。");
            }
            return false;
        case IniFileState::kNotRegular:
            findings.ErrorAbout(path,
                                shown +
                                    ": 読めません。ふつうのファイルで、受験者のユーザーが読めるか"
                                    "確かめてください。");
            return false;
        case IniFileState::kUnreadable:
            findings.ErrorAbout(path, shown + ": このユーザーでは読めません。" +
                                          AccessAdvice(Native(path), 0, AccessNeed::kReadFile));
            return false;
        case IniFileState::kNotShiftJis:
            findings.ErrorAbout(
                path, shown +
                          ": Shift_JIS として読めません。UTF-8 などで保存し直されていないか確かめ、"
                          "配布物のファイルに戻してください。");
            return false;
    }
    return false;
}

// A folder the run writes into: there, and writable by whoever runs this
// (a file is created and removed at once) and not read-only by the kit's
// attribute rule, which also holds for a proctor working as root.
bool CheckWritableFolder(Findings& findings, const Text& folder, const std::string& purpose) {
    const std::string shown = Shown(folder);
    if (!DirectoryExists(folder)) {
        findings.Error(shown + ": フォルダーがありません。" + purpose +
                       "ので、キットの配布物から入れ直してください。");
        return false;
    }
    Text probePath;
    Text withSeparator = folder;
    if (withSeparator.back() != '\\') withSeparator += '\\';
    const bool created =
        FileHandle::CreateTemporary(withSeparator, ".teishutsu-check-", probePath).IsOpen();
    const int error = created ? 0 : errno;
    const std::optional<std::uint32_t> attributes = FileAttributes(folder);
    const bool readOnly = attributes && (*attributes & attr::kReadOnly) != 0;
    if (!created || readOnly) {
        findings.Error(shown + ": 書き込めません" +
                       (error != 0 ? " (" + SystemReason(error) + ")" : "") + "。" + purpose +
                       "ので、直してください。" +
                       AccessAdvice(Native(folder), error, AccessNeed::kWriteFolder));
        return false;
    }
    findings.Ok(shown + ": 書き込めます");
    return true;
}

// The build renames system/temp.zip to its final name without replacing a
// file; file systems differ in how that can be done (exFAT and NTFS sticks
// through FUSE refuse the one-step way), and on some none works at all.
void CheckFinalRename(Findings& findings, const ProgramFolder& folder) {
    const Text target = ExtractFileDir(folder.path);
    const std::optional<RenameWay> way = ProbeRenameWay(folder.Join("system"), target);
    const std::string shown = Shown(target);
    if (!way) {
        findings.Error(shown + ": 作成した提出用ファイルに名前を付けられません (" +
                       Utf8ForDisplay(SystemErrorText(errno)) +
                       ")。このファイルシステムではほかのファイルを置き換えずに名前を変えられ"
                       "ないので、キットを別の媒体かフォルダーに置いてください。");
        return;
    }
    const char* how = "";
    switch (*way) {
        case RenameWay::kAtomic:
            how = "置き換えをしない名前の変更で";
            break;
        case RenameWay::kLink:
            how = "ハードリンクを作ってから元の名前を消して";
            break;
        case RenameWay::kCheckedRename:
            how = "名前が空いていることを確かめてから名前を変更して";
            break;
    }
    findings.Ok(shown + ": 提出用ファイルの名前を付けられます (" + how + ")");
}

// The build writes its log lines only into a regular file of the log's
// own: a link at its name, or a second name of another file (a hard link to
// an answer file), gets none, and the hand-over then leaves no record.
void CheckLog(Findings& findings, const ProgramFolder& folder) {
    const Text path = folder.Join("system\\log.txt");
    const std::optional<NameInfo> info = InfoOfName(path);
    if (!info) return;  // made with its first line
    const std::string shown = Shown(path);
    if (info->isLink) {
        findings.Error(shown +
                       ": リンクです。ログはリンクの先には書かれません。リンクを削除してくだ"
                       "さい (リンクの先のファイルは残り、ログは新しく作られます)。");
    } else if (!info->isRegularFile) {
        findings.Error(shown +
                       ": ふつうのファイルではないので、ログが書かれません。削除して"
                       "ください (ログは新しく作られます)。");
    } else if (info->linkCount != 1) {
        findings.Error(shown +
                       ": ほかのファイルとハードリンクでつながっているので、ログが書かれません。"
                       "この名前を削除してください (つながった先のファイルは残り、ログは新しく"
                       "作られます)。");
    }
}

// The settings file holds the archive password: anyone else who can read it
// can open every submission file.
void CheckSettingsMode(Findings& findings, const std::string& native) {
    const std::optional<FileMode> mode = NativeFileMode(native);
    if (!mode || !mode->OthersMayAccess()) return;
    char bits[8];
    std::snprintf(bits, sizeof bits, "%04o", static_cast<unsigned>(mode->permissionBits & 07777));
    const char* const who = (mode->permissionBits & 044) != 0
                                ? ": ほかのユーザーも読めます (モード "
                                : ": ほかのユーザーも書き込めます (モード ";
    const std::string shown = SystemPathFromNative(native);
    findings.Notice(shown + who + bits +
                    ")。アーカイブのパスワードが書かれているので、持ち主だけが読めるようにして"
                    "ください (chmod 600 " +
                    ShellQuoted(shown) + ")。");
}

void CheckSettings(Findings& findings, const ProgramFolder& folder) {
    const std::string shown = Shown(folder.Join(kProgramSettingsFile));
    CheckSettingsMode(findings, Native(folder.Join(kProgramSettingsFile)));
    switch (CheckProgramSettings(folder)) {
        case SettingsState::kUsable:
            // The password is encrypted with its bytes as they stand; the
            // receiving side types it on a Shift_JIS system.
            if (ReadIniFile(folder, folder.Join(kProgramSettingsFile)) ==
                IniFileState::kNotShiftJis) {
                findings.Notice(shown +
                                ": Shift_JIS として読めません (UTF-8 で保存されていませんか)。"
                                "パスワードに日本語を使うなら Shift_JIS で保存し直すか、"
                                "英数字だけのパスワードにしてください。");
            } else {
                findings.Ok(shown + ": パスワードが設定されています");
            }
            return;
        case SettingsState::kFileMissing:
            findings.Error(shown +
                           ": ありません。設定ファイルのひな形をキットに入れ、[Archive] の " +
                           "Password を設定してください (" + kSettingsTemplate + ")。");
            return;
        case SettingsState::kFileUnreadable:
            findings.ErrorAbout(
                folder.Join(kProgramSettingsFile),
                shown + ": 読めません。受験者のユーザーが読めるよう権限を直してください。");
            return;
        case SettingsState::kNoPassword:
            findings.Error(
                shown +
                ": パスワードがありません。[Archive] に Password=… を、受け取る側と"
                "同じ値で書いてください。パスワードがないと提出用ファイルは作られません。");
            return;
    }
}

// The program finds its kit as the folder of its own file, links followed:
// started through a link to a copy elsewhere it finds no kit there, says
// "キットのフォルダーではありません" and ends.
void CheckProgramFile(Findings& findings, const ProgramFolder& folder) {
#ifdef _WIN32
    const Text program = folder.Join("teishutsu.exe");
    constexpr char kHowToInstall[] = "キットに入れてください。";
#else
    const Text program = folder.Join("teishutsu");
    constexpr char kHowToInstall[] = "teishutsu-install-kit でキットに入れてください。";
#endif
    const std::string shown = Shown(program);
    const std::optional<NameInfo> info = InfoOfName(program);
    if (!info) {
        findings.Notice(shown + ": ありません。プログラムはキットのフォルダーから起動するので、" +
                        kHowToInstall);
        return;
    }
    if (!info->isLink) {
        findings.Ok(shown + ": あります");
        return;
    }
    // Where the link leads and the kit folder, every link followed.
    const std::string native = Native(program);
    const auto folderOf = [](const std::string& path) { return path.substr(0, path.rfind('/')); };
    const std::string target = RealNativePath(native).value_or(std::string());
    const std::optional<std::string> kit = RealNativePath(folderOf(native));
    if (!target.empty() && kit && folderOf(target) == *kit) {
        findings.Ok(shown + ": あります (同じフォルダーの " + target.substr(target.rfind('/') + 1) +
                    " へのリンク)");
        return;
    }
    const std::string copy = target.empty()
                                 ? std::string("teishutsu-install-kit ") +
                                       ShellQuoted(SystemPathFromNative(folderOf(native)))
                                 : "install -m 0755 " + ShellQuoted(SystemPathFromNative(target)) +
                                       " " + ShellQuoted(shown);
    findings.Error(shown + ": " +
                   (target.empty() ? "行き先のない" : SystemPathFromNative(target) + " への") +
                   "シンボリックリンクです。プログラムはリンクの先のフォルダーをキットとして探す"
                   "ので、「キットのフォルダーではありません」と出て終わります。リンクをプログラム"
                   "のコピーに置き換えてください (" +
                   copy + ")。");
}

void CheckParts(Findings& findings, const ProgramFolder& folder) {
    if (!CheckKitFile(findings, folder, folder.Join("system\\system.ini"), true)) return;
    KitIniReader ini(folder);
    const PartCount partCount = ReadPartCountSetting(ini);
    if (partCount.written <= 0) {
        findings.Error(Shown(folder.Join("system\\system.ini")) +
                       ": [基本情報] の 部数 がありません (または数ではありません)。"
                       "キットの配布物から入れ直してください。");
        return;
    }
    if (partCount.capped()) {
        // The build takes the same parts, and says so in its log.
        findings.Error(Shown(folder.Join("system\\system.ini")) + ": [基本情報] の 部数 " +
                       std::to_string(partCount.written) + " は多すぎます。提出用ファイルは " +
                       std::to_string(partCount.parts) + " 部までとして作られるので、ここでも " +
                       std::to_string(partCount.parts) +
                       " 部まで調べます。キットの配布物から入れ直してください。");
    } else {
        findings.Ok("部数: " + std::to_string(partCount.parts));
    }
    for (int n = 1; n <= partCount.parts; ++n) {
        const Text partFolder = folder.Join("system\\" + std::to_string(n));
        if (!DirectoryExists(partFolder)) {
            findings.Error(Shown(partFolder) + ": 第" + std::to_string(n) +
                           "部のフォルダーがありません。キットの配布物から入れ直してください。");
            continue;
        }
        CheckKitFile(findings, folder, partFolder + "\\setup.ini", false);
    }
}

void CheckEntryFile(Findings& findings, const ProgramFolder& folder) {
    const Text path = folder.Join(EntryIniPath());
    if (!CheckKitFile(findings, folder, path, true)) return;
    const std::optional<std::uint32_t> attributes = FileAttributes(path);
    if (attributes && (*attributes & attr::kReadOnly) != 0) {
        findings.Error(Shown(path) +
                       ": 読み取り専用です。受験者情報を書き込むので、直してください。" +
                       AccessAdvice(Native(path), 0, AccessNeed::kWriteFile));
    }
}

// Adds up file sizes through all subfolders; an empty folder gives 0. Files of 3 MB at the top and
// 2 MB in a subfolder give 5 MB.
std::uint64_t FolderSizeBytes(const Text& folder) {
    std::uint64_t total = 0;
    for (const DirectoryEntry& entry : ListDirectory(folder)) {
        // Entries without a kit name are left out of the sum. For a folder this also drops what it
        // contains, since the path for the next level is built from that name.
        if (!entry.hasKitName) continue;
        if ((entry.attributes & attr::kDirectory) != 0) {
            total += FolderSizeBytes(folder + "\\" + entry.name);
        } else {
            total += entry.sizeBytes;
        }
    }
    return total;
}

std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    // Decimal megabytes: the archive margin of 1,048,576 bytes is shown as "1.0 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

void CheckFreeSpace(Findings& findings, const ProgramFolder& folder,
                    const PreflightServices& services) {
    const Text practical = PracticalFolder(folder);
    // The missing folder is already reported by the writable-folder check that RunPreflight makes
    // just before this one.
    if (!DirectoryExists(practical)) return;
    // Assumes that nothing compresses. Files of 5,000,000 bytes need 6,048,576, shown as "6.0 MB".
    // For 100,000,000 bytes Deflate adds about 1,526 blocks of five bytes, under 8 KB, so most of
    // the margin is left for the INI files, logs and headers.
    const std::uint64_t neededBytes = FolderSizeBytes(practical) + kArchiveMarginBytes;
    const std::optional<std::uint64_t> freeBytes = services.freeSpaceBytes(folder.path);
    const std::string shown = Shown(ExtractFileDir(folder.path));
    if (!freeBytes) {
        findings.Notice(shown + ": 空き容量を調べられません。" + Megabytes(neededBytes) +
                        " 以上空いているか確かめてください。");
    } else if (*freeBytes < neededBytes) {
        // The comparison is in bytes, so the two rounded figures in the message can look equal
        // when the space is barely short. Exactly the needed amount passes.
        findings.Error(shown + ": 空き容量 " + Megabytes(*freeBytes) + " は、実技用フォルダーから" +
                       "作る提出用ファイルに足りません (" + Megabytes(neededBytes) +
                       " 必要)。空きを作ってください。");
    } else {
        findings.Ok(shown + ": 空き容量 " + Megabytes(*freeBytes) +
                    " (提出用ファイルに要るのは多くて " + Megabytes(neededBytes) + ")");
    }
}

// Whatever the build would refuse, from the build's own plan.
void CheckSubmissionPlan(Findings& findings, const ProgramFolder& folder,
                         const PreflightServices& services) {
    if (!services.submissionPlan) return;
    SubmissionPlanFindings plan;
    try {
        plan = services.submissionPlan(folder);
    } catch (const Error& error) {
        // The plan reads the kit's INI files as the build does: one the INI
        // checks found at fault stops it as it stops the build, and is
        // already that finding.
        if (!findings.RaisedAboutFaulted(error.text())) {
            findings.Error(Utf8ForDisplay(error.text()));
        }
        return;
    }
    // A kit file the INI checks found unreadable is not named twice.
    std::erase_if(plan.refusals, [&](const SubmissionRefusal& refusal) {
        return !refusal.nativePath.empty() && findings.Faulted(refusal.nativePath);
    });
    for (const PreflightFinding& finding : PlanFindings(plan)) findings.Add(finding);
}

void CheckUsedKit(Findings& findings, const ProgramFolder& folder,
                  const PreflightServices& services) {
    ReportUsedKitSigns(folder, services.answers,
                       [&findings](const std::string& sign) { findings.Notice(sign); });
}

void CheckFonts(Findings& findings, const PreflightServices& services) {
    const std::vector<std::string> installed = services.fontFamilies();
    for (const char* family : kJapaneseFamilies) {
        if (std::find(installed.begin(), installed.end(), family) != installed.end()) {
            findings.Ok(std::string("日本語フォント: ") + family);
            return;
        }
    }
    findings.Notice(kMissingFontsAdvice);
}

void CheckDisplay(Findings& findings, const PreflightServices& services) {
#ifdef _WIN32
    // One desktop per session, which the program started there draws on.
    (void)services;
    findings.Ok("画面 (X ディスプレイ): Windows では調べません");
#else
    const std::string name = services.displayName();
    if (name.empty()) {
        findings.Notice(
            "画面 (X ディスプレイ): DISPLAY がありません。プログラムは受験者のデスクトップで"
            "起動するので、そこでもう一度確かめてください。");
    } else if (!services.displayReachable()) {
        findings.Notice("画面 (X ディスプレイ): " + name +
                        " につながりません。受験者のデスクトップでもう一度確かめてください。");
    } else {
        findings.Ok("画面 (X ディスプレイ): " + name);
    }
#endif
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    // The separator goes in front of each name but the first: a and b give "a, b", and an empty
    // list gives an empty text.
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

void CheckOffice(Findings& findings, const ProgramFolder& folder,
                 const PreflightServices& services) {
    const Text app = ReadIniString(folder, "system\\system.ini", Sjis("基本情報"), Sjis("APP"));
    // With no APP in the kit there is no application to look for, which counts as OK.
    if (app.empty()) {
        findings.Ok("オフィスの検出: キットが APP を指定していないので調べません");
        return;
    }
    const std::string shownApp = Utf8ForDisplay(app);
    const std::vector<std::string> names = OfficeProcessNames(folder, app);
    // An APP without process names cannot be detected while it runs, so this is a notice even
    // though nothing was found running.
    if (names.empty()) {
        findings.Notice("オフィスの検出: " + shownApp +
                        " のプロセス名がないので、起動中でも止まりません。teishutsu.ini の "
                        "[Office] に名前を ; で区切って書いてください。");
        return;
    }
    std::vector<std::string> running;
    // Asked one name at a time, because AnyRunning answers only yes or no and the message should
    // say which programs to close.
    for (const std::string& name : names) {
        if (services.answers.runningApps.AnyRunning({name})) running.push_back(name);
    }
    if (running.empty()) {
        findings.Ok("オフィスの検出: " + shownApp + " = " + Joined(names) +
                    " (いまは起動していません)");
        return;
    }
    // Whether a running program stops the submission is decided by the pre-submission check
    // itself, so the message follows the same rule. When it does not block, the advice to close
    // the program still stands.
    const bool blocks = OfficeApplicationBlocks(folder, services.answers);
    findings.Notice("オフィスの検出: " + shownApp + " = " + Joined(names) +
                    "。いま起動中: " + Joined(running) +
                    (blocks ? "。このままでは提出用ファイルの作成が止まります。" : "。") +
                    "試験の前に終了してください。");
}

void CheckInstanceLock(Findings& findings, const PreflightServices& services) {
    const std::optional<long> holder = services.instanceLockHolder(services.instanceLockPath);
    if (holder) {
        // Windows does not say which process holds the mutex (0).
        const std::string process =
            *holder > 0 ? " (プロセス " + std::to_string(*holder) + ")" : std::string();
        findings.Error("二重起動の防止: teishutsu が起動中です" + process +
                       "。このデスクトップではもう一つ起動できないので、終了させてください。");
    } else {
        findings.Ok("二重起動の防止: 空いています (" + services.instanceLockPath + ")");
    }
}

}  // namespace

const char* VerdictLabel(Verdict verdict) {
    switch (verdict) {
        case Verdict::kOk:
            return "OK";
        case Verdict::kNotice:
            return "注意";
        // The error label is returned after the switch, which also gives a value outside the enum
        // a label.
        case Verdict::kError:
            break;
    }
    return "エラー";
}

// The result holds references to members of `answers`, so that object must outlive it. The fields
// are filled by position and must follow the order of PreflightServices.
PreflightServices SystemPreflightServices(const SystemAnswerServices& answers) {
    return {answers.services(),
            InstalledFontFamilies,
            DisplayName,
            DisplayReachable,
            DefaultInstanceLockPath(),
            [](const std::string& path) { return InstanceLockHolder(path); },
            FreeSpaceBytes};
}

std::vector<PreflightFinding> RunPreflight(const ProgramFolder& folder,
                                           const PreflightServices& services) {
    Findings findings;
    // A kit file the readers refuse (a FIFO, a file far too large) raises
    // its error in whichever check reads it first; it is one finding, and
    // the checks after it still run.
    const auto guarded = [&findings](const auto& check) {
        try {
            check();
        } catch (const Error& error) {
            if (!findings.RaisedAboutFaulted(error.text())) {
                findings.Error(Utf8ForDisplay(error.text()));
            }
        }
    };
    guarded([&] { CheckSettings(findings, folder); });
    guarded([&] { CheckProgramFile(findings, folder); });
    bool submissionFolderWritable = false;
    guarded([&] {
        submissionFolderWritable = CheckWritableFolder(findings, ExtractFileDir(folder.path),
                                                       "提出用ファイル (.jkp) をここに書く");
    });
    if (DirectoryExists(folder.Join("system"))) {
        guarded([&] {
            if (CheckWritableFolder(findings, folder.Join("system"),
                                    "ログと作成中の提出用ファイルを書く") &&
                submissionFolderWritable) {
                CheckFinalRename(findings, folder);
            }
        });
        guarded([&] { CheckLog(findings, folder); });
        guarded([&] { CheckParts(findings, folder); });
        guarded([&] { CheckEntryFile(findings, folder); });
    } else {
        findings.Error(Shown(folder.Join("system")) +
                       ": フォルダーがありません。キットの配布物から入れ直してください。");
    }
    guarded([&] {
        CheckWritableFolder(findings, PracticalFolder(folder), "受験者が解答ファイルを保存する");
    });
    guarded([&] { CheckFreeSpace(findings, folder, services); });
    guarded([&] { CheckSubmissionPlan(findings, folder, services); });
    guarded([&] { CheckUsedKit(findings, folder, services); });
    guarded([&] { CheckFonts(findings, services); });
    guarded([&] { CheckDisplay(findings, services); });
    guarded([&] { CheckOffice(findings, folder, services); });
    guarded([&] { CheckInstanceLock(findings, services); });
    return findings.Take();
}

}  // namespace teishutsu
