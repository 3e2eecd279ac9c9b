// The package step, in the order of its work:
//
//  0. the kit's build lock, held to the end: one build per kit at a time, so
//     that no build removes or renames another's temporary archive;
//  1. the password, the key and the final name (nothing is written yet);
//  2. the plan: which file goes in under which name, from which base
//     directory, read from which native path, the practical folder collected
//     (and logged) once per practical part; anything of the practical folder
//     that cannot be stored as it is (a name the kit cannot hold, a link out
//     of the kit, a FIFO, a folder that cannot be listed) stops the build
//     here, before anything is written. A file another program holds open
//     is read like any other: on Linux that works, and whether an answer
//     may still be open was the checks' question before the build;
//  3. the archive: a leftover system\temp.zip removed, the temporary archive
//     opened, the plan added, saved and closed;
//  4. the checks: every planned file is in the archive (a file the writer
//     could not read is a failed build, never a silently shorter archive),
//     and the file read back decrypts and inflates to what was written;
//  5. the hand-over: temp.zip flushed, renamed to the final name without
//     replacing anything, and the folder flushed, so a ".jkp" name only ever
//     names a complete file. Steps 4 and 5 work on the file the writer wrote
//     (its device and inode), never on whatever is at the name by then.
#include "submission/submission_package.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/app_log.h"
#include "common/archive_limits.h"
#include "common/error.h"
#include "common/kit_ini_reader.h"
#include "common/kit_path.h"
#include "common/messages.h"
#include "common/native_name.h"
#include "common/part_count.h"
#include "common/program_settings.h"
#include "platform/cp932.h"
#include "platform/file_handle.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/kit_file.h"
#include "readback/submission_verify.h"
#include "submission/build_progress_counter.h"
#include "submission/submission_name.h"
#include "submission/submission_plan.h"
#include "zip/zip_names.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

const char* const kTemporaryArchive = "system\\temp.zip";
const char* const kBuildLock = "system\\temp.zip.lock";

// How long a second build waits for the first: long enough for two scripts
// started together, short enough that the examinee is not left wondering.
constexpr std::chrono::seconds kBuildLockWait{3};

Text Bullet(const Text& line) {
    return Sjis("・") + line;
}

// A native path below the program folder as the examinee's file manager
// shows it, "/" between the folders.
Text Shown(const std::string& nativeRelativePath) {
    return DisplayFormsOf(nativeRelativePath).cp932;
}

// A kit path in its native "/" form, for error texts.
Text ShownKitPath(const Text& kitPath) {
    const auto native = NativePath(kitPath);
    return native ? DisplayFormsOf(*native).cp932 : kitPath;
}

Text ReasonFor(const ItemFailureRecord& record) {
    switch (record.kind) {
        case ItemFailureKind::kDuplicateName:
            return Sjis("大文字と小文字だけが違う名前のファイルが、ほかにあります");
        case ItemFailureKind::kNotFound:
            return Sjis("作成中にファイルが移動または削除されました");
        case ItemFailureKind::kCannotOpen:
            return Sjis("ファイルを開けません（") + record.reason + Sjis("）");
        case ItemFailureKind::kReadError:
            return Sjis("ファイルを読み込めません（") + record.reason + Sjis("）");
        case ItemFailureKind::kTooLarge:
            return Sjis("ファイルが大きすぎます（4 GB 未満にしてください）");
        case ItemFailureKind::kNoKitName:
            return Sjis("名前に Shift_JIS で表せない文字があります");
        case ItemFailureKind::kChanged:
            return Sjis(
                "作成中にファイルが書き換えられ続けました（保存が終わってから作成してください）");
    }
    return record.reason;
}

using submission::ProgressCounter;

class SubmissionBuild {
  public:
    SubmissionBuild(ZipWriter& writer, const ProgramFolder& folder, const Clock& clock,
                    const SubmissionProgress& progress)
        : writer_(writer), folder_(folder), clock_(clock), progress_(progress) {}

    Text Run(const Text& venueCode, const Text& examineeNumber) {
        const FileLock lock = AcquireBuildLock();
        const std::int32_t partCount = ReadPartCount();
        const Text password = TakePassword();

        const Text temporary = folder_.Join(kTemporaryArchive);
        const Text key = SubmissionKey(ini_, partCount);
        const ChosenName chosen = ChooseSubmissionFileName(ini_, venueCode, examineeNumber, key);

        plan_ = SubmissionPlan::Make(folder_, ini_, partCount, {}, clock_);
        progress_.Plan(plan_->SizeBytes());
        RefuseFirstProblem();

        RemoveLeftover(temporary);
        const ExpectedEntries written = WriteArchive(temporary);
        CheckAndSync(temporary, password, written);
        const Text fileName = GiveFinalName(temporary, chosen, venueCode, examineeNumber, key);
        progress_.Finish();
        return fileName;
    }

    // The setting of 部数, its cap logged.
    std::int32_t ReadPartCount() {
        const PartCount setting = ReadPartCountSetting(ini_);
        if (setting.capped()) {
            AppendLog(folder_, log_lines::TSMainPartCountCapped(setting.written, setting.parts), {},
                      "log.txt", clock_);
        }
        return setting.parts;
    }

    // The archive password of the program settings, set on the writer.
    Text TakePassword() {
        const ArchivePasswordSetting passwordSetting = ReadArchivePassword(folder_);
        if (!passwordSetting.password) throw Error(passwordSetting.problem);
        writer_.SetPassword(*passwordSetting.password);
        return *passwordSetting.password;
    }

    // The archive written at `temporary` read back against what was written,
    // then it and the log flushed to the disk.
    void CheckAndSync(const Text& temporary, const Text& password, const ExpectedEntries& written) {
        FileHandle archive = OpenOwnArchive(temporary);
        progress_.CompleteUpTo(ProgressCounter::kSync);
        progress_.Enter(BuildPhase::kChecking);
        VerifyArchive(archive, password, written, ReadBackInto(progress_));
        // Log lines are not synced one by one; the log goes to the disk here,
        // with what this build appended, before the archive holding it is
        // handed over. Best effort, like the lines themselves.
        SyncPath(folder_.Join("system\\log.txt"));
        if (!archive.Sync()) {
            throw Error(Sjis("提出用ファイルをディスクに書き込めません（") + temporary +
                        Sjis("）。") + SystemErrorText(errno));
        }
    }

    // The checked archive renamed from `temporary` to its final name, the
    // one chosen or, when that is taken, the next free one; returns it.
    Text GiveFinalName(const Text& temporary, ChosenName chosen, const Text& venueCode,
                       const Text& examineeNumber, const Text& key) {
        // A name taken since it was chosen (another copy of the kit's
        // programs, a file restored by hand) moves the counter on rather
        // than replacing anything. The build lock is held, so a medium
        // without a one-step no-replace rename (exFAT) may check the name
        // and then rename.
        for (;;) {
            const Text final = folder_.Join(chosen.fileName);
            RefuseReplacedArchive(temporary);
            if (RenameNoReplace(temporary, final, NameRivals::kLockedOut)) {
                // The check and the rename are two steps: a process that
                // ignores the lock could still swap the file between them.
                if (!IsOwnArchive(final)) {
                    RenameNoReplace(final, temporary, NameRivals::kLockedOut);
                    temporaryIsOurs_ = false;
                    throw ReplacedArchiveError();
                }
                break;
            }
            const int error = errno;
            if (error != EEXIST) {
                temporaryIsOurs_ = false;  // complete and checked: kept for the proctor
                throw Error(Sjis("提出用ファイルの名前を ") + chosen.fileName +
                            Sjis(" に変更できません（") + ShownBelowFolder(kTemporaryArchive) +
                            Sjis("）。") + SystemErrorText(error));
            }
            chosen = ChooseSubmissionFileName(folder_, venueCode, examineeNumber, key,
                                              chosen.counter + 1);
        }
        temporaryIsOurs_ = false;
        // The file is complete on the disk already; what this adds is that
        // its new name survives a power cut too. A folder that cannot be
        // flushed leaves a complete file behind either way.
        SyncPath(folder_.path);
        SyncPath(folder_.Join("system\\"));
        return chosen.fileName;
    }

    // After a failure: nothing of this build's archive is written any more,
    // and a temporary archive it made that is not known to be complete is
    // removed, so that it cannot be mistaken for a submission.
    void Abandon() {
        writer_.DiscardArchive();
        const Text temporary = folder_.Join(kTemporaryArchive);
        if (temporaryIsOurs_ && IsOwnArchive(temporary)) RemoveFile(temporary);
        temporaryIsOurs_ = false;
    }

  private:
    FileLock AcquireBuildLock() const {
        FileLock lock = FileLock::Acquire(folder_.Join(kBuildLock), kBuildLockWait);
        switch (lock.state()) {
            case FileLock::State::kAcquired:
                return lock;
            case FileLock::State::kHeldElsewhere:
                throw Error(
                    Sjis("ほかの提出用ファイルの作成中です。しばらく待ってから、もう一度作成して"
                         "ください。"));
            case FileLock::State::kUnavailable:
                break;
        }
        throw Error(Sjis("提出用ファイルの作成を始められません（") + ShownBelowFolder(kBuildLock) +
                    Sjis(" を使えません）。") + SystemErrorText(lock.error()));
    }

    static Error ReplacedArchiveError() {
        return Error(Sjis("作成中の ") + Text("system/temp.zip") +
                     Sjis(" が、ほかのプログラムによって置き換えられました。もう一度作成して"
                          "ください。"));
    }

    // A kit path below the program folder as the examinee's file manager
    // shows it, "/" between the folders.
    Text ShownBelowFolder(const Text& relativePath) const {
        const auto native = NativePath(folder_.Join(relativePath));
        const auto root = NativePath(folder_.path);
        if (!native || !root || !native->starts_with(*root)) return ShownKitPath(relativePath);
        return Shown(native->substr(root->size()));
    }

    void RecordArchiveFile() {
        if (const ZipArchive* archive = writer_.Archive()) archiveFile_ = archive->FileInfo();
    }

    // True when the file at `path` is the archive this build wrote.
    bool IsOwnArchive(const Text& path) const {
        if (!archiveFile_) return false;
        const FileHandle file = FileHandle::Open(path, FileHandle::Mode::kRead);
        const auto info = file.Stat();
        return info && info->SameFileAs(*archiveFile_);
    }

    void RefuseReplacedArchive(const Text& temporary) const {
        if (!IsOwnArchive(temporary)) throw ReplacedArchiveError();
    }

    // The archive this build wrote, opened by its name for the read-back.
    FileHandle OpenOwnArchive(const Text& temporary) {
        FileHandle file = FileHandle::Open(temporary, FileHandle::Mode::kRead);
        const auto info = file.Stat();
        if (!archiveFile_ || !info || !info->SameFileAs(*archiveFile_)) {
            temporaryIsOurs_ = false;  // whatever is there now is not ours to remove
            throw ReplacedArchiveError();
        }
        return file;
    }

    // Below the program folder as the examinee sees it.
    Text ShownPathOf(const SubmissionPlan::File& file) const {
        return Shown(RelativeToFolder(plan_->NativePathOf(file)));
    }
    std::string RelativeToFolder(const std::string& native) const {
        const auto root = NativePath(folder_.path);
        return root && native.starts_with(*root) ? native.substr(root->size()) : native;
    }

    static SaveProgressHandler SaveWorkInto(ProgressCounter& counter) {
        if (!counter.wanted()) return {};
        return
            [&counter](SaveWork work, std::uint64_t bytes) { counter.CountSaveWork(work, bytes); };
    }
    static DecodedBytesHandler ReadBackInto(ProgressCounter& counter) {
        if (!counter.wanted()) return {};
        return [&counter](std::uint64_t bytes) { counter.Add(ProgressCounter::kReadBack, bytes); };
    }

    // The plan's refusals in the order the build always stopped at them: a
    // kit file that is no file, then everything of the practical folder that
    // cannot go in as it is (all named in one detail), then the limits.
    void RefuseFirstProblem() const {
        const std::vector<SubmissionRefusal>& refusals = plan_->refusals();
        for (const SubmissionRefusal& refusal : refusals) {
            if (refusal.kind != SubmissionRefusal::Kind::kKitFileNotRegular) continue;
            throw Error(Sjis("次のファイルは通常のファイルではないため、提出用ファイルに入れ"
                             "られません。") +
                        "\r\n" + Bullet(Shown(refusal.nativeRelativePath)));
        }
        RefusePracticalItems(refusals);
        ArchiveMeasure measure;
        for (const SubmissionRefusal& refusal : refusals) {
            if (refusal.kind == SubmissionRefusal::Kind::kFileTooLarge) {
                measure.tooLargeFiles.push_back(refusal.nativeRelativePath);
            } else if (refusal.kind == SubmissionRefusal::Kind::kTooManyEntries) {
                measure.entryCount = refusal.entryCount;
            }
        }
        if (const Text text = CertainArchiveLimitText(measure); !text.empty()) throw Error(text);
    }

    // The detail is made in both forms: in CP932 for the log, and with each
    // name as it is on disk for the screen, where "?" or two clashing names
    // that read alike (〜 and ～) would not tell the examinee which file.
    static void RefusePracticalItems(const std::vector<SubmissionRefusal>& refusals) {
        const auto kit = [](const char* utf8Literal) {
            return DisplayFormsOfKitText(Sjis(utf8Literal));
        };
        DisplayForms detail =
            kit("「実技用」フォルダーの次のものは、提出用ファイルに入れられません。"
                "直してから、もう一度作成してください。");
        const std::string practical = Utf8FromCp932(Sjis("実技用")).value_or("");
        bool any = false;
        for (const SubmissionRefusal& refusal : refusals) {
            if (refusal.kind != SubmissionRefusal::Kind::kPracticalItem) continue;
            any = true;
            const TreeItem& item = refusal.item;
            std::string shown = practical;
            if (!item.nativeRelativePath.empty()) shown += "/" + item.nativeRelativePath;
            if (item.isFolder) shown += "/";
            detail += kit("\r\n・") + DisplayFormsOf(shown) + kit("：") +
                      DisplayFormsOfKitText(ProblemText(item.state));
            if (item.state == TreeItemState::kSameKitName) {
                detail += kit("（") + DisplayFormsOf(item.otherNativeName) +
                          kit(" と同じ名前になります）");
            }
        }
        if (any) throw Error(detail.cp932, detail.utf8);
    }

    // Whatever an earlier build left at the name (a file, a FIFO, a link),
    // removed by its name: the lock says no build of this kit is using it.
    void RemoveLeftover(const Text& temporary) const {
        if (RemoveFile(temporary) || errno == ENOENT) return;
        const int error = errno;
        // With nothing at the name there is nothing left over: a folder that
        // refuses the removal (a read-only medium) refuses the new archive
        // too, and the writer's creation says so.
        if (!InfoOfName(temporary)) return;
        throw Error(Sjis("前回の作成で残った ") + ShownBelowFolder(kTemporaryArchive) +
                    Sjis(" を削除できません。") + SystemErrorText(error));
    }

    ExpectedEntries WriteArchive(const Text& temporary) {
        // The writer outlives this build: it must not keep a handler that
        // points into it.
        writer_.SetSaveProgress(SaveWorkInto(progress_));
        struct Unhook {
            ZipWriter& writer;
            ~Unhook() { writer.SetSaveProgress({}); }
        } unhook{writer_};
        writer_.SetFileName(temporary);
        temporaryIsOurs_ = true;
        RecordArchiveFile();
        int base = -1;
        Text name;
        std::string nativePath;
        for (const SubmissionPlan::File& file : plan_->files()) {
            if (base != file.base) {
                writer_.SetBaseDirectory(plan_->BaseOf(file));
                base = file.base;
            }
            name.assign(plan_->NameOf(file));
            plan_->AssignNativePathOf(file, nativePath);
            writer_.AddFile(
                name, nativePath,
                file.listed ? std::optional<std::uint32_t>(file.attributes) : std::nullopt);
        }
        try {
            writer_.Save();
        } catch (const ArchiveLimitError& error) {
            // Only compression decides whether the files fit 4 GiB: the
            // save finds out when the data passes it.
            if (error.limit() == ArchiveLimitError::Limit::kSize)
                throw Error(ArchiveTooLargeText());
            throw Error(TooManyEntriesText(writer_.Archive() != nullptr
                                               ? writer_.Archive()->EntryTable().size()
                                               : kMaxArchiveEntries + 1));
        }

        ExpectedEntries written;
        RecordArchiveFile();
        std::unordered_set<std::string_view> stored;
        if (const ZipArchive* archive = writer_.Archive()) {
            const zip::ZipEntryTable& entries = archive->EntryTable();
            written.Reserve(entries.size());
            stored.reserve(entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const ZipEntryFields& fields = entries.Fields(i);
                written.Add(entries.StoredName(i), fields.crc32, fields.uncompressedSizeBytes);
                stored.insert(entries.StoredName(i));
            }
        }
        RefuseMissingFiles(stored);
        writer_.CloseArchive();
        // Only the checks of the written archive are left: the plan's memory
        // goes before the read-back takes its own.
        plan_->Release();
        return written;
    }

    // Every file of the plan must have its entry. What the writer reported
    // for a file says why it has none.
    void RefuseMissingFiles(const std::unordered_set<std::string_view>& stored) {
        std::unordered_map<std::string, const ItemFailureRecord*> failures;
        for (const ItemFailureRecord& record : writer_.FailedItems()) {
            failures.emplace(record.nativePath, &record);
        }
        Text detail;
        std::unordered_set<std::string_view> reported;
        for (const SubmissionPlan::File& file : plan_->files()) {
            const std::string_view name = plan_->NameOf(file);
            if (stored.contains(name) || !reported.insert(name).second) continue;
            const std::string nativePath = plan_->NativePathOf(file);
            const auto failure = failures.find(nativePath);
            Text reason = Sjis("提出用ファイルに追加できませんでした");
            if (failure != failures.end()) {
                reason = ReasonFor(*failure->second);
            } else if (!NativeFileAttributes(nativePath)) {
                reason = Sjis("作成中にファイルが移動または削除されました");
            }
            detail += "\r\n" + Bullet(ShownPathOf(file)) + Sjis("：") + reason;
        }
        if (detail.empty()) return;
        throw Error(
            Sjis("次のファイルを提出用ファイルに入れられませんでした。原因を取り除いてから、"
                 "もう一度作成してください。") +
            detail);
    }

    ZipWriter& writer_;
    const ProgramFolder& folder_;
    // Each of the kit's INI files read once for the whole build.
    KitIniReader ini_{folder_};
    const Clock& clock_;
    ProgressCounter progress_;
    std::optional<SubmissionPlan> plan_;
    bool temporaryIsOurs_ = false;
    // Which file the writer wrote (device and inode), once it has.
    std::optional<FileHandle::Info> archiveFile_;
};

}  // namespace

SubmissionResult AssembleSubmissionFile(ZipWriter& writer, const ProgramFolder& folder,
                                        const Text& venueCode, const Text& examineeNumber,
                                        const Clock& clock, const SubmissionProgress& progress) {
    SubmissionResult result;
    SubmissionBuild build(writer, folder, clock, progress);
    try {
        result.fileName = build.Run(venueCode, examineeNumber);
        return result;
    } catch (const Error& error) {
        result.errorText = error.text();
        result.errorDisplayText = error.displayText();
    } catch (const std::bad_alloc&) {
        result.errorText = Sjis("メモリが足りません。");
    } catch (const std::exception& error) {
        result.errorText = error.what();
    }
    try {
        build.Abandon();
    } catch (...) {
        // The failure already being reported is the one that matters.
    }
    // The texts never hold the password: it is not put into any of them.
    AppendLog(folder, log_lines::TSMainBuildFailed(result.errorText), {}, "log.txt", clock);
    return result;
}

Text ReportSubmissionResult(const SubmissionResult& result, MessagePresenter& presenter,
                            SubmissionMessageOwner owner) {
    if (!result.succeeded()) {
        ShowCodedMessage(presenter, owner.window, messages::CompressionError(), result.errorText,
                         result.errorDisplayText);
    }
    return result.fileName;
}

Text BuildSubmissionFile(ZipWriter& writer, const ProgramFolder& folder, const Text& venueCode,
                         const Text& examineeNumber, MessagePresenter& presenter,
                         SubmissionMessageOwner owner, const Clock& clock) {
    return ReportSubmissionResult(
        AssembleSubmissionFile(writer, folder, venueCode, examineeNumber, clock), presenter, owner);
}

}  // namespace teishutsu
