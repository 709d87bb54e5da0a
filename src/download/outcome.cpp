#include "download/outcome.h"

#include <array>
#include <cstddef>

#include "text/code_page.h"

namespace quorvane {

namespace {

constexpr std::size_t kCodeCount = static_cast<std::size_t>(kLastOutcomeCode) + 1;

// Without a default, so that a new code cannot be left without a text.
const char* Utf8Text(OutcomeCode code) {
  switch (code) {
    case OutcomeCode::kNone:
    case OutcomeCode::kHttpError:
    case OutcomeCode::kStopped:
      return "";
    case OutcomeCode::kComplete:
      return "下载完毕";
    case OutcomeCode::kNotInitialised:
      return "没有初始化";
    case OutcomeCode::kBusy:
      return "正在下载中……";
    case OutcomeCode::kCannotOpen:
      return "本地文件无法打开";
    case OutcomeCode::kSymbolicLink:
      return "本地文件是符号链接，拒绝写入！";
    case OutcomeCode::kFileInUse:
      return "另一个下载正在写入本地文件：";
    case OutcomeCode::kFolderIsFile:
      return "下载文件夹无法创建，同名的文件已经存在：";
    case OutcomeCode::kAccessDenied:
      return "没有写入本地文件的权限：";
    case OutcomeCode::kNoSpace:
      return "磁盘空间不足：";
    case OutcomeCode::kTooLargeForFat:
      return "文件大于 4 GB，FAT 文件系统无法保存：";
    case OutcomeCode::kUnsupportedAddress:
      return "下载地址不是 http 或 https 地址！";
    case OutcomeCode::kHostNotFound:
      return "无法解析服务器地址！";
    case OutcomeCode::kCannotConnect:
      return "无法连接服务器！";
    case OutcomeCode::kConnectTimedOut:
      return "连接服务器超时！";
    case OutcomeCode::kTlsFailed:
      return "无法与服务器建立安全连接！";
    case OutcomeCode::kReplyBroken:
      return "服务器的回复中断或无效！";
    case OutcomeCode::kInsecureRedirect:
      return "服务器把下载从 https 转向了 http，拒绝不加密传输！";
    case OutcomeCode::kNoRanges:
      return "服务器不支持断点续传！";
    case OutcomeCode::kLengthUnknown:
      return "文件长度未知！";
    case OutcomeCode::kInvalidRange:
      return "服务器返回的数据范围无效！";
    case OutcomeCode::kRangeMismatch:
      return "服务器返回的数据范围与请求不符！";
    case OutcomeCode::kEncoded:
      return "服务器返回了压缩数据，无法续传！";
    case OutcomeCode::kBodyLengthMismatch:
      return "服务器返回的数据长度与范围不符！";
    case OutcomeCode::kTotalChanged:
      return "服务器上的文件长度发生了变化！";
    case OutcomeCode::kLocalLengthDiffers:
      return "本地文件与服务器上的文件长度不符！";
    case OutcomeCode::kShareChanged:
      return "下载地址已过期，重新解析得到的已不是同一个文件（名称、大小或 MD5 不同），"
             "已下载的部分保留在本地！";
    case OutcomeCode::kNoNewAddress:
      return "下载地址已过期，重新解析没有得到新的下载地址！";
    case OutcomeCode::kNotAPrefix:
      return "本地已有的同名文件不是这个文件的开头部分，未作改动：";
    case OutcomeCode::kWriteFailed:
      return "写入本地文件失败！";
    case OutcomeCode::kTimedOut:
      return "数据下载超时，建议重试。";
    case OutcomeCode::kAborted:
      return "用户中止了下载";
    case OutcomeCode::kReplyTooLarge:
      return "服务器的回复过大！";
    case OutcomeCode::kMd5Match:
      return "文件 MD5 校验通过：";
    case OutcomeCode::kMd5Mismatch:
      return "文件 MD5 校验失败！";
    case OutcomeCode::kMd5Unreadable:
      return "无法读取本地文件，未能校验 MD5！";
  }
  return "";
}

}  // namespace

const Text& OutcomeText(OutcomeCode code) {
  // Converted once, not at every use.
  static const std::array<Text, kCodeCount> kTexts = [] {
    std::array<Text, kCodeCount> texts;
    for (std::size_t i = 0; i < kCodeCount; ++i) {
      texts[i] = Cp936FromUtf8(Utf8Text(static_cast<OutcomeCode>(i)));
    }
    return texts;
  }();
  return kTexts.at(static_cast<std::size_t>(code));
}

OutcomeCode OutcomeOf(RequestFailure failure) {
  switch (failure) {
    case RequestFailure::kUnsupportedAddress:
      return OutcomeCode::kUnsupportedAddress;
    case RequestFailure::kHostNotFound:
      return OutcomeCode::kHostNotFound;
    case RequestFailure::kCannotConnect:
      return OutcomeCode::kCannotConnect;
    case RequestFailure::kConnectTimedOut:
      return OutcomeCode::kConnectTimedOut;
    case RequestFailure::kTlsFailed:
      return OutcomeCode::kTlsFailed;
    case RequestFailure::kInsecureRedirect:
      return OutcomeCode::kInsecureRedirect;
    case RequestFailure::kNone:
    case RequestFailure::kReplyBroken:
      break;
  }
  return OutcomeCode::kReplyBroken;
}

Outcome MakeOutcome(OutcomeCode code) {
  return {code, OutcomeText(code)};
}

}  // namespace quorvane
