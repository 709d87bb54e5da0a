/*
 * Turns the command line into one of four calls, RunResolve, RunDownload, RunGet or RunFetch, and
 * hands back its exit code. RunCli describes the grammar to CLI11 first, tying each option to a
 * field of a local options struct; the Add helpers hold what several commands share, so that their
 * limits and help texts agree. Parsing then fills those structs, a few checks CLI11 was not given
 * run after it, and the proxy is chosen last, just before the dispatch. Help, version and usage
 * errors leave as exceptions and never reach a command.
 */
#include "cli/cli_app.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/settings_file.h"
#include "cli/common_options.h"
#include "cli/console.h"
#include "cli/download_subcommand.h"
#include "cli/exit_codes.h"
#include "cli/fetch_subcommand.h"
#include "cli/get_subcommand.h"
#include "cli/messages.h"
#include "cli/proxy_choice.h"
#include "cli/rate_text.h"
#include "cli/resolve_subcommand.h"
#include "resolve/resolver_base.h"
#include "text/code_page.h"

namespace quorvane {

namespace {

// What CLI11 prints for help or the version, written as every other text is: to a Windows
// console as UTF-16, so that a translated help shows whatever the console's code page.
int ExitWith(const CLI::App& app, const CLI::Error& request) {
  // Without streams of its own, CLI11 would print straight to std::cout and std::cerr and so
  // bypass WriteText.
  std::ostringstream out;
  std::ostringstream err;
  // For help and the version the code is 0 and the text lands in `out`; the other stream stays
  // empty.
  const int code = app.exit(request, out, err);
  WriteText(stdout, out.str());
  WriteText(stderr, err.str());
  return code;
}

// `savedBase`: the service the window's settings file names, where it has moved; the option
// still wins.
void AddResolverOption(CLI::App& command, std::string& resolverBase, const std::string& savedBase) {
  // The assignment has to come before capture_default_str(), which copies the field's value at
  // that moment as the default the help shows.
  resolverBase = savedBase;
  command
      .add_option("--resolver", resolverBase,
                  _("Base address of the resolving service; the link is appended to it"))
      ->capture_default_str();
}

// CLI11 writes its headings and the help options' descriptions in English; these put them in the
// user's language. Type names (TEXT, INT) stay as they are.
void UseUserLanguageInHelp(CLI::App& app) {
  // The formatter is a shared pointer that commands added later take over, so labels set here also
  // reach the help of each command.
  const std::shared_ptr<CLI::FormatterBase> formatter = app.get_formatter();
  formatter->label("Usage", _("Usage"));
  formatter->label("OPTIONS", _("OPTIONS"));
  // TRANSLATORS: the place of the command's name in "Usage: quorvane-cli [OPTIONS] COMMAND".
  formatter->label("SUBCOMMAND", _("COMMAND"));
  formatter->label("Positionals", _("Arguments"));
  formatter->label("REQUIRED", _("REQUIRED"));
  formatter->label("Excludes", _("Excludes"));
  // Only options created from here on join this group. The program's help flag already exists,
  // which is why it is made anew below; otherwise it would stay under CLI11's English heading.
  app.option_defaults()->group(_("Options"));
  app.set_help_flag("-h,--help", _("Print this help message and exit"));
}

// Adds a command with translated headings. The App it returns belongs to `app`, so callers neither
// delete it nor keep it longer. UseUserLanguageInHelp must have run before, as a command copies
// the program's option defaults when it is created.
CLI::App* AddCommand(CLI::App& app, const char* name, const char* description) {
  CLI::App* command = app.add_subcommand(name, description);
  command->group(_("Commands"));
  // A command's own help option was made before it took the program's option group.
  command->set_help_flag("-h,--help", _("Print this help message and exit"));
  return command;
}

// The value bound here must already hold its default, since the help captures it. For `download`,
// 1 selects the single-connection path and 2 to 16 the parallel one; a number outside the range is
// a usage error.
void AddConnectionsOption(CLI::App& command, int& connections) {
  command
      .add_option("--connections", connections,
                  _("Connections fetching consecutive ranges at once, appended in order"))
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
}

// Lets a rate be typed with a unit while the field stays a plain number of bytes. The field is
// untouched when the option is absent, and DownloadToFile sets up a limit only for a number above
// 0.
void AddLimitRateOption(CLI::App& command, std::int64_t& limitRate) {
  command
      .add_option("--limit-rate", limitRate,
                  _("Bytes per second at most, for all connections together; k, m or g after "
                    "the number for KiB, MiB or GiB (500k, 1.5m)"))
      ->type_name("RATE")
      ->transform(CLI::Validator(
          [](std::string& rate) {
            const std::optional<std::int64_t> bytes = ParseRate(rate);
            // CLI11 takes a non-empty return as the error message and an empty one as success.
            if (!bytes) {
              return FormatMessage(_("not a rate from 1k to 1024g bytes per second: %s"),
                                   rate.c_str());
            }
            // The text is rewritten in place before CLI11 converts it to the integer: 500k becomes
            // "512000", which an std::int64_t can be read from, while "500k" could not.
            rate = std::to_string(*bytes);
            return std::string();
          },
          "", "rate"));
}

// The defaults shown in the help come from RetryOptions: 5 retries and 30 seconds.
void AddRetryOptions(CLI::App& command, RetryOptions& retry) {
  command
      .add_option("--retries", retry.retries,
                  _("Failures in a row with no new byte retried before the download ends (0: "
                    "none)"))
      ->check(CLI::Range(0, 100))
      ->capture_default_str();
  // Has no effect for `download` together with --retries 0, because RetriesOf then sets the stall
  // limit to 0 whatever is given here.
  command
      .add_option("--stall-timeout", retry.stallSeconds,
                  _("Seconds without a byte after which a reply is abandoned and retried (0: no "
                    "limit)"))
      ->check(CLI::Range(0, 86400))
      ->capture_default_str();
}

}  // namespace

// Settings made on `app` come before the first AddCommand, since a command copies them from its
// parent on creation; one moved below would miss the commands. The option structs are locals here
// because CLI11 keeps references to their fields and writes to them during parse().
int RunCli(int argc, char** argv) {
  CLI::App app(
      _("Resolves cloud-storage share links and downloads files in resumable byte ranges."),
      "quorvane-cli");
  UseUserLanguageInHelp(app);
  app.set_version_flag("--version", std::string("quorvane-cli ") + QUORVANE_VERSION,
                       _("Display program version information and exit"));
  // Exactly one command: none is a usage error, and the last return below relies on one having
  // been parsed.
  app.require_subcommand(1);
  // Options start with "-" everywhere: CLI11 would take "/path" for an option on Windows.
  app.allow_windows_style_options(false);
  app.footer(_(
      "Streams: stdout carries only what was asked for (the resolved fields of `resolve`, the "
      "body of `fetch`); outcomes, errors and the progress line go to stderr, the progress line "
      "only when stderr is a terminal.\n"
      "\n"
      "Exit status:\n"
      "  0    done\n"
      "  1    another failure (the reason is printed)\n"
      "  2    usage error\n"
      "  3    local file: cannot be opened, written or created, has no room, or is a refused link\n"
      "  4    network: no name, no connection, no secure connection, a time-out\n"
      "  5    the server refused: an HTTP error status, no byte ranges\n"
      "  6    integrity: a length or total that does not fit, an MD5 that differs (the file is "
      "kept)\n"
      "  130  stopped by Ctrl-C\n"
      "\n"
      "A download continues FILE from its length, so running it again resumes it."));
  // Options common to every command are taken before or after the command's name.
  app.fallthrough();
  CommonOptions common;
  app.add_flag("-q,--quiet", common.quiet, _("Write nothing but errors"));
  // -x is curl's proxy option; the connection count is --connections.
  std::optional<std::string> proxy;
  app.add_option("-x,--proxy", proxy,
                 _("Proxy for every request, instead of http_proxy and https_proxy"));
  // Like `proxy`, holds no value when its option is absent, so ChooseProxy can tell that case from
  // a given text.
  std::optional<std::string> noProxy;
  app.add_option("--noproxy", noProxy,
                 _("Hosts reached without the proxy, comma-separated ('*': all), instead of "
                   "no_proxy"));

  // Read once for the commands that resolve.
  const std::string savedBase =
      LoadUserSettings({.resolverBase = Utf8FromCp936(DefaultResolverBase())}).resolverBase;
  ResolveOptions resolve;
  CLI::App* resolveCommand = AddCommand(
      app, "resolve", _("Resolve a share link and print the file's name, size, MD5 and address"));
  AddResolverOption(*resolveCommand, resolve.resolverBase, savedBase);
  resolveCommand->add_flag(
      "--json", resolve.json,
      _("Print one JSON object (name, size, md5, address) instead of the lines"));
  resolveCommand->add_option("LINK", resolve.link, _("The share link, sent as given"))->required();

  DownloadOptions download;
  CLI::App* downloadCommand = AddCommand(
      app, "download", _("Download URL into FILE in byte ranges, continuing FILE when it exists"));
  // The upper limit of 255 also keeps the value within the std::uint8_t that the single-connection
  // download casts it to. No default is captured, because the field stays unset when the option is
  // absent and the default then depends on the number of connections.
  downloadCommand
      ->add_option("--chunk-kb", download.chunkKb,
                   _("Kilobytes asked for per request (0 means 4); by default 255, or 8192 with "
                     "several connections"))
      ->check(CLI::Range(0, 255));
  downloadCommand->add_option("--referrer", download.referrer, _("Value of the Referer header"));
  // Positional arguments are filled in the order they are added, so URL has to be added before
  // FILE.
  downloadCommand->add_option("URL", download.url, _("Address of the remote file"))->required();
  AddConnectionsOption(*downloadCommand, download.connections);
  AddRetryOptions(*downloadCommand, download.retry);
  AddLimitRateOption(*downloadCommand, download.limitRate);
  // Not marked required, since -o can name the file instead; the case where neither does is caught
  // after parsing.
  CLI::Option* fileArgument =
      downloadCommand->add_option("FILE", download.file, _("Local file to write"));
  // Both options write to the same field, so giving both is refused rather than letting one
  // replace the other.
  downloadCommand
      ->add_option("-o,--output", download.file, _("Local file to write, instead of FILE"))
      ->excludes(fileArgument);

  GetOptions get;
  CLI::App* getCommand = AddCommand(
      app, "get",
      _("Resolve share links, then download each file into DIR under its own name, several at a "
        "time"));
  AddResolverOption(*getCommand, get.resolverBase, savedBase);
  getCommand
      ->add_option("--dir", get.dir, _("Folder to download into, created with every missing level"))
      ->capture_default_str();
  getCommand->add_flag("--no-verify", get.noVerify,
                       _("Do not compare the downloaded file with the resolved MD5"));
  getCommand->add_flag("--no-refresh", get.noRefresh,
                       _("When the download address stops working, end instead of resolving the "
                         "share link again"));
  getCommand->add_flag("--json", get.json,
                       _("Print one JSON object per link on stdout as it ends: link, the resolved "
                         "fields, file, outcome, md5_verdict, retries, refreshes and seconds"));
  getCommand
      ->add_option("-i,--input-file", get.inputFile,
                   _("A file of share links, one per line ('-': standard input); blank lines "
                     "and lines starting with # are skipped"))
      ->type_name("FILE");
  getCommand
      ->add_option("--jobs", get.jobs,
                   _("Files downloaded at a time from several links; a second link to the same "
                     "file waits for the first"))
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  AddConnectionsOption(*getCommand, get.connections);
  AddRetryOptions(*getCommand, get.retry);
  AddLimitRateOption(*getCommand, get.limitRate);
  // May be left out when --input-file is given, and both may be used together; only having neither
  // is an error, found after parsing.
  CLI::Option* getLinks =
      getCommand->add_option("LINK", get.links, _("Share links, each sent as given"));

  FetchOptions fetch;
  CLI::App* fetchCommand =
      AddCommand(app, "fetch", _("Fetch one page and write its body to stdout"));
  fetchCommand->add_option("--post", fetch.post, _("Send TEXT as the body of a POST"));
  // Each --header takes a single value. With extra arguments allowed, `--header "A: b" URL` would
  // take the URL as a second header and leave the required URL missing.
  fetchCommand->add_option("--header", fetch.headers, _("An extra request header line; repeatable"))
      ->allow_extra_args(false);
  fetchCommand->add_option("--cookies", fetch.cookies,
                           _("Cookies to send; the merged cookies are printed to stderr"));
  fetchCommand->add_flag("--no-redirect", fetch.noRedirect, _("Do not follow redirects"));
  fetchCommand->add_flag("--include", fetch.include,
                         _("Write the raw response header block before the body"));
  fetchCommand->add_option("URL", fetch.url, _("Address of the page"))->required();

  // In CLI11 the help and version requests derive from ParseError too, so their handlers must
  // stand before the general one, or --help would end as a usage error.
  try {
    app.parse(argc, argv);
    // The test of parsed() matters: with another command chosen, download.file is empty as well.
    // Throwing inside the try gives this mistake the same message, help and exit code as those
    // CLI11 finds itself.
    if (downloadCommand->parsed() && download.file.empty()) {
      throw CLI::RequiredError("FILE or --output");
    }
    if (getCommand->parsed() && getLinks->count() == 0 && get.inputFile.empty()) {
      throw CLI::RequiredError("LINK or --input-file");
    }
  } catch (const CLI::CallForHelp& help) {
    return ExitWith(app, help);
  } catch (const CLI::CallForVersion& version) {
    return ExitWith(app, version);
  } catch (const CLI::ParseError& error) {
    // The help names the command being parsed, so a mistake shows what that command expects.
    WriteText(stderr, FormatMessage("quorvane-cli: %s\n\n", error.what()) + app.help());
    // Replaces CLI11's own code for the error, so that every usage error ends with the status the
    // footer promises.
    return kExitUsage;
  }

  // Possible only after parsing, when both proxy options have their final values; every command
  // gets the result through `common`.
  common.proxy = ChooseProxy(proxy, noProxy);
  if (resolveCommand->parsed()) {
    return RunResolve(resolve, common);
  }
  if (downloadCommand->parsed()) {
    return RunDownload(download, common);
  }
  if (getCommand->parsed()) {
    return RunGet(get, common);
  }
  return RunFetch(fetch, common);
}

}  // namespace quorvane
