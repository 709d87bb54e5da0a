#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "download/append_file.h"
#include "download/clock.h"
#include "download/http_request.h"
#include "download/outcome.h"
#include "download/retry_policy.h"
#include "download/transfer_engine.h"
#include "text/local_path.h"
#include "text/text.h"

namespace quorvane {

// What a front end hears of a download and what it may ask of it. Every routine runs on the
// thread that called DownloadFile; the defaults hear nothing and ask nothing.
class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;

  // The target file is open and holds `length` bytes, which the download continues.
  virtual void Opened(std::int64_t /*length*/) {}
  // The file grew, or turned out complete already. False ends the download after this range.
  virtual bool Grew(const TransferProgress& /*progress*/) { return true; }
  // Asked before every wait: true stops the download the user's way. No further range is asked
  // for, a pause before a retry ends at once, the range the file waits for still has the job's
  // grace to arrive and be kept, and the ranges further on are dropped at once.
  virtual bool StopAsked() { return false; }
  // Asked with StopAsked: true ends the download at once.
  virtual bool AbortAsked() { return false; }
  // Once when a pause before a retry begins.
  virtual void Retrying(const RetryNotice& /*notice*/) {}
  // About every 50 ms of a pause, with the milliseconds left.
  virtual void Pausing(std::int64_t /*msLeft*/) {}
  // Once, the first time a connection is given up while others still work.
  virtual void ConnectionRefused() {}
  // The file at the name before `target` is not the start of the remote file, so the download
  // goes to `target` instead; told before it is opened.
  virtual void SavingAs(const LocalPath& /*target*/) {}
  // The server sends no ranges, so the new file comes in one reply, which a later download
  // cannot continue if it breaks off.
  virtual void WholeFileOnly() {}
  // About every 50 ms while the finished file's MD5 is worked out.
  virtual void Hashing() {}
};

// What becomes of a file already at the target that is not the start of the remote file. It is
// never written: the download ends, or goes to the next free name beside it, "name (1).ext",
// "name (2).ext"..., where a missing file or a proven start of the remote file is taken.
enum class ForeignFile { kRefuse, kNextFreeName };

// One download: what to fetch, where to, and how.
struct DownloadJob {
  Text url;
  Text referrer;
  // The page the file was found on (the share link), marked on the finished file as where it
  // came from; the referrer stands in when empty. Never sent.
  Text pageUrl;
  LocalPath target;
  // A name that came from a server keeps the default: never opened through a symbolic link.
  TargetLinks links = TargetLinks::kRefuse;
  // A name the user gave keeps the default.
  ForeignFile foreignFile = ForeignFile::kRefuse;
  // One request object per connection, nullptr when no more can be made. With several
  // connections each is used on a thread of its own.
  std::function<std::shared_ptr<HttpRequest>()> makeRequest;
  std::shared_ptr<Clock> clock;
  int connections = 1;
  // The range size; 0 takes the one for several connections (one connection has no default).
  std::int64_t rangeBytes = 0;
  RetrySettings retry;
  // Bytes a second the request objects keep to together (0: none), so that a range is given
  // the time its share of the rate needs.
  std::int64_t rateLimit = 0;
  // How long the range the file waits for may still take once the user has stopped the
  // download.
  std::int64_t stopGraceMs = 0;
  // When 32 hexadecimal digits, the file is hashed while it downloads, the part already there
  // included, and a complete file is compared with it.
  Text expectedMd5;
  // The remote file's size where it is known beforehand, -1 where not: a file system without
  // room for it refuses the download before anything is asked for.
  std::int64_t expectedSize = -1;
  // Where the address was found through a share: asked, on the calling thread, for the share's
  // address anew when `url` stops leading to the file (see Transfer::renewAddress). Empty: an
  // expired address ends the download.
  std::function<AddressRenewal()> renewAddress;
};

struct DownloadResult {
  Outcome outcome;  // the transfer's
  // The complete file against the expected MD5: kMd5Match, kMd5Mismatch or kMd5Unreadable;
  // kNone when it was not compared.
  Outcome md5Check;
  // The MD5 the complete file was found to have when it was compared; empty when it could not
  // be read.
  Text md5;
  int retries = 0;   // retries the transfer made
  int renewals = 0;  // new addresses it went on with
  // The address it used last: the job's, or the last one it was renewed to.
  Text url;
  // The file the download went to: the job's target, or the free name beside it.
  LocalPath target;
};

// The one road of every download: opens the target file (continuing what it holds once its last
// bytes are proven to be the remote file's at the same place), makes sure its file system has
// room for the rest, keeps the ranges that wait beside it, hashes it as it grows, runs the
// transfer, gives the verdict on its MD5, closes it and marks a complete file with where it came
// from, telling `observer` as it goes.
[[nodiscard]] DownloadResult DownloadFile(const DownloadJob& job, DownloadObserver& observer);

}  // namespace quorvane
