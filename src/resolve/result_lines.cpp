/*
 * Pairs four fields of a resolved file with their Chinese labels.
 */
#include "resolve/result_lines.h"

#include "text/code_page.h"

namespace quorvane {

std::array<Text, 4> ResultLines(const ResolvedFile& resolved) {
  // Converted once, at the first call, because the file name joined to them is in code page 936.
  static const Text kNameLabel = Cp936FromUtf8("文件名称：");
  static const Text kSizeLabel = Cp936FromUtf8("文件尺寸：");
  static const Text kMd5Label = Cp936FromUtf8("文件 MD5：");
  static const Text kAddressLabel = Cp936FromUtf8("文件地址：");

  return {Concat(kNameLabel, resolved.fileName), Concat(kSizeLabel, resolved.fileSize),
          Concat(kMd5Label, resolved.fileMd5), Concat(kAddressLabel, resolved.downloadAddress)};
}

}  // namespace quorvane
