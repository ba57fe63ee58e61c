// One run of the program: parse, decide colour and logging, dispatch, report.
#include "cli/app.hpp"

#include <memory>
#include <new>
#include <string>

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "cli/argparse/help.hpp"
#include "cli/argparse/parser.hpp"
#include "cli/definition.hpp"
#include "cli/dispatch.hpp"
#include "cli/error.hpp"
#include "cli/logging.hpp"
#include "cli/output.hpp"
#include "cli/style.hpp"

namespace vaxtel::cli {

namespace {

void write(TextOut stream, const std::string& text) {
  stream << text;
  stream.flush();
}

Colour decide_run_colour(const AppRun& run, const Cli& cli) {
  ColourInputs inputs;
  inputs.no_color_flag = cli.no_color;
  inputs.no_color = run.env("NO_COLOR");
  inputs.term = run.env("TERM");
  inputs.clicolor = run.env("CLICOLOR");
  inputs.clicolor_force = run.env("CLICOLOR_FORCE");
  inputs.stdout_is_terminal = run.stdout_is_terminal;
  return decide_colour(inputs);
}

// Logging for one run with --verbose, on the run's standard error; switched off again at
// the end so that nothing outlives the stream.
class VerboseLogging {
 public:
  VerboseLogging(const AppRun& run) {
    spdlog::sink_ptr sink;
    if (run.err.is_standard_error()) {
      sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    } else {
      sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*run.err.stream(), true);
    }
    install_logging(parse_log_filter(run.env(k_log_filter_variable)), decide_log_ansi(run.env("NO_COLOR")), sink);
  }
  ~VerboseLogging() { install_logging(LogFilter{}, LogAnsi::Off, std::make_shared<spdlog::sinks::null_sink_mt>()); }
  VerboseLogging(const VerboseLogging&) = delete;
  VerboseLogging& operator=(const VerboseLogging&) = delete;
};

// The command's outcome. Running out of memory is one more way for it to fail, reported
// as every failure is (under --json too), not a fault of the program.
Result<void, CliError> run_command(Cli cli, Output& out, const Surroundings& around) {
  try {
    return cli::run(std::move(cli), out, around);
  } catch (const std::bad_alloc&) {
    return Err{CliError::other(std::string(k_out_of_memory))};
  }
}

}  // namespace

int run_app(const AppRun& run) {
  // Building every command's declaration is most of a short run's own work: only the
  // commands named on the line are built, unless the outcome lists them all.
  argparse::Command root = build_cli_command_for(run.args);
  argparse::ParseOutcome outcome = argparse::parse(root, run.args, run.env);
  if (outcome.kind != argparse::OutcomeKind::parsed && outcome.kind != argparse::OutcomeKind::version) {
    root = build_cli_command();
    outcome = argparse::parse(root, run.args, run.env);
  }
  if (outcome.kind != argparse::OutcomeKind::parsed) {
    write(outcome.to_stdout() ? run.out : run.err, outcome.text);
    return outcome.exit_code();
  }

  auto parsed = parse_cli(outcome.matches);
  if (!parsed) {
    // Formatted against a fresh definition, as every reading error is.
    write(run.err,
          argparse::format_read_error(build_cli_command(), parsed.error(), argparse::program_name(run.args, root)));
    return k_exit_usage;
  }
  Cli cli = std::move(*parsed);

  const Colour colour = decide_run_colour(run, cli);
  set_process_colour(colour);
  std::optional<VerboseLogging> logging;
  if (cli.verbose) logging.emplace(run);

  Output out(run.out, run.err, Style(colour), cli.json ? OutputMode::Json : OutputMode::Human);
  auto result =
      run_command(std::move(cli), out,
                  {.env = run.env, .in = run.in, .now = run.now, .stdout_is_terminal = run.stdout_is_terminal});
  if (result) return k_exit_success;
  report_error(result.error(), out);
  return k_exit_failure;
}

}  // namespace vaxtel::cli
