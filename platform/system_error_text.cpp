#include "platform/system_error_text.h"

#include <cerrno>
#include <string>

#include "platform/cp932.h"
#include "platform/errno_description.h"

namespace teishutsu {

SystemErrorKind SystemErrorKindOfErrno(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return SystemErrorKind::kNotFound;
        case EACCES:
        case EPERM:
            return SystemErrorKind::kAccessDenied;
        case EROFS:
            return SystemErrorKind::kReadOnlyFileSystem;
        case ENOSPC:
            return SystemErrorKind::kNoSpace;
#ifdef EDQUOT  // not a code of the Windows C run-time
        case EDQUOT:
            return SystemErrorKind::kQuota;
#endif
        case EIO:
            return SystemErrorKind::kIoError;
        case ENAMETOOLONG:
            return SystemErrorKind::kNameTooLong;
        case ELOOP:
        case EMLINK:
            return SystemErrorKind::kTooManyLinks;
        case EFBIG:
        case EOVERFLOW:
            return SystemErrorKind::kFileTooLarge;
        case EBUSY:
        case ETXTBSY:
            return SystemErrorKind::kBusy;
        case EISDIR:
            return SystemErrorKind::kIsFolder;
        case ENOTDIR:
            return SystemErrorKind::kNotFolder;
        case EEXIST:
        case ENOTEMPTY:
            return SystemErrorKind::kExists;
        case EINVAL:
            return SystemErrorKind::kInvalid;
        case ENOTSUP:  // the same number as EOPNOTSUPP on Linux
        case ENOSYS:
            return SystemErrorKind::kNotSupported;
        case EXDEV:
            return SystemErrorKind::kOtherDevice;
        case ENXIO:
        case ENODEV:
        case ENOTCONN:
#ifdef ESTALE
        case ESTALE:
#endif
            return SystemErrorKind::kNoDevice;
        case EAGAIN:  // the same number as EWOULDBLOCK on Linux
            return SystemErrorKind::kTryAgain;
        case EMFILE:
        case ENFILE:
            return SystemErrorKind::kTooManyOpenFiles;
        case ENOMEM:
            return SystemErrorKind::kNoMemory;
        default:
            return SystemErrorKind::kOther;
    }
}

Text SystemErrorKindText(SystemErrorKind kind) {
    switch (kind) {
        case SystemErrorKind::kNotFound:
            return Sjis("ファイルまたはフォルダーが見つかりません。");
        case SystemErrorKind::kAccessDenied:
            return Sjis("アクセスが拒否されました（権限がありません）。");
        case SystemErrorKind::kReadOnlyFileSystem:
            return Sjis("読み取り専用の場所なので、書き込めません。");
        case SystemErrorKind::kNoSpace:
            return Sjis("ディスクの空き容量が足りません。");
        case SystemErrorKind::kQuota:
            return Sjis("ディスクの使用量の上限（クォータ）に達しました。");
        case SystemErrorKind::kIoError:
            return Sjis("ディスクの読み書きでエラーが起きました（I/O エラー）。");
        case SystemErrorKind::kNameTooLong:
            return Sjis("名前が長すぎます。");
        case SystemErrorKind::kTooManyLinks:
            return Sjis("リンクが多すぎるか、循環しています。");
        case SystemErrorKind::kFileTooLarge:
            return Sjis("ファイルが大きすぎます。");
        case SystemErrorKind::kBusy:
            return Sjis("ほかのプログラムが使用中です。");
        case SystemErrorKind::kIsFolder:
            return Sjis("ファイルではなくフォルダーです。");
        case SystemErrorKind::kNotFolder:
            return Sjis("途中の名前がフォルダーではありません。");
        case SystemErrorKind::kExists:
            return Sjis("同じ名前のものがすでにあります。");
        case SystemErrorKind::kInvalid:
            return Sjis("この場所では受け付けられない操作です（無効な引数）。");
        case SystemErrorKind::kNotSupported:
            return Sjis("この場所のファイルシステムでは使えない操作です。");
        case SystemErrorKind::kOtherDevice:
            return Sjis("別のドライブへは移動できません。");
        case SystemErrorKind::kNoDevice:
            return Sjis("ドライブが見つかりません（取り外されていませんか）。");
        case SystemErrorKind::kTryAgain:
            return Sjis("いまは使えません。しばらく待ってから、もう一度試してください。");
        case SystemErrorKind::kTooManyOpenFiles:
            return Sjis("開いているファイルが多すぎます。");
        case SystemErrorKind::kNoMemory:
            return Sjis("メモリが足りません。");
        case SystemErrorKind::kOther:
            break;
    }
    return {};
}

Text SystemErrorText(int errorNumber) {
    const SystemErrorKind kind = SystemErrorKindOfErrno(errorNumber);
    if (kind != SystemErrorKind::kOther) return SystemErrorKindText(kind);
    Text text = Sjis("システムのエラーです（番号 ") + std::to_string(errorNumber) + Sjis("）：");
    if (auto cp932 = Cp932FromUtf8(ErrnoDescription(errorNumber))) return text + *cp932;
    return text;
}

}  // namespace teishutsu
