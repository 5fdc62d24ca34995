// SPDX-License-Identifier: MIT
#include "run_command.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>

#include "author_output.h"
#include "commands.h"
#include "error_line.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/host/timestamp_note_id_extractor.h"
#include "quillantra/isolation/isolated_environment.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/script/environment.h"
#include "quillantra/script/script_environment.h"
#include "terminal_text.h"
#include "time_limit_guard.h"
#include "watch_run.h"

namespace quillantra::tool {

// Both arrays are present even when empty, so a reader need not test for them. A single inserted
// text "hi" gives {"textEffects": [{"insert": "hi"}], "fileEffects": []}, with the keys in this
// order because ordered_json keeps the order of insertion.
nlohmann::ordered_json effectsAsJson(const Effects& effects) {
  nlohmann::ordered_json text = nlohmann::ordered_json::array();
  for (const TextEffect& effect : effects.textEffects) {
    // The doubled braces matter: a list of pairs that start with a string becomes an object, while
    // a single pair of braces would make an array.
    text.push_back({{"insert", effect.mutation.text()}});
  }
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const FileEffect& effect : effects.fileEffects) {
    const std::string completion(rawValue(effect.completion));
    if (const auto* change = std::get_if<FileMutation::Change>(&effect.mutation.value())) {
      files.push_back(
          {{"change", {{"filename", change->filename.string()}, {"content", change->content}}},
           {"completion", completion}});
    } else {
      files.push_back(
          {{"create", {{"content", effect.mutation.content()}}}, {"completion", completion}});
    }
  }
  return {{"textEffects", std::move(text)}, {"fileEffects", std::move(files)}};
}

// The form for people: a "== " heading for each effect with its text below. Texts and file names
// from the plugin pass through the terminal helpers before they are printed.
std::string effectsAsText(const Effects& effects) {
  if (effects.textEffects.empty() && effects.fileEffects.empty()) return "no effects\n";
  std::string out;
  const auto block = [&out](const std::string& head, const std::string& body) {
    out += "== " + head + "\n" + body;
    // Ends each block with a line break so the next heading starts on its own line: "a" becomes
    // "a\n", while "a\n" stays as it is. The empty test comes first because back() on an empty
    // string is undefined.
    if (body.empty() || body.back() != '\n') out += "\n";
  };
  for (const TextEffect& effect : effects.textEffects) {
    block("insert text", terminalBody(effect.mutation.text()));
  }
  for (const FileEffect& effect : effects.fileEffects) {
    const std::string then = ", then " + std::string(rawValue(effect.completion));
    if (const auto* change = std::get_if<FileMutation::Change>(&effect.mutation.value())) {
      block("change file \"" + terminalLine(change->filename.string()) + "\"" + then,
            terminalBody(change->content));
    } else {
      block("create new file" + then, terminalBody(effect.mutation.content()));
    }
  }
  return out;
}

namespace {

// The shortest text that reads back as `seconds`, as the engine's own time-limit error has it.
std::string secondsText(double seconds) {
  // The shortest form of a double takes far fewer than 64 characters, so the conversion cannot run
  // out of room. It writes no terminating null, hence the string is built up to result.ptr. 5.0
  // gives "5" and 0.5 gives "0.5".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}

std::string jsonText(const nlohmann::ordered_json& json) {
  // The replace handler puts U+FFFD where the text is not valid UTF-8; the default handler would
  // throw, and plugin output or note names can hold such bytes.
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// A note that is not in the folder is named after the option that asked for it; the bound,
// after the option that sets it.
std::string notesErrorLine(const NotesFolderError& error) {
  if (std::holds_alternative<NotesFolderError::TooLarge>(error.kind)) {
    return error.describe() + " (--notes-limit MIB raises the bound)";
  }
  const auto* missing = std::get_if<NotesFolderError::NoSuchNote>(&error.kind);
  if (!missing) return error.describe();
  const bool selected = missing->role == NotesFolderError::NoSuchNote::Role::selected;
  return (selected ? "--select: " : "--note: ") + error.describe();
}

}  // namespace

// Loads the plugin, then the notes, then makes an environment and runs the script once in it.
// Problems around the script go to failure, while result holds the script's effects or its own
// error. It prints nothing itself, so runPlugin and the test cases can share it.
PluginRun executePlugin(const RunOptions& options) {
  PluginRun run;
  const auto plugin = Plugin::load(Folder::atPath(options.folder));
  if (!plugin) {
    run.failure = loadErrorMessage(plugin.error());
    return run;
  }
  // Collected before the notes are loaded, so the warnings are still reported when a later step
  // fails.
  run.manifestWarnings = manifestWarningsOf(options.folder);
  auto loaded = NotesFolderInputProvider::load(options.input);
  if (!loaded) {
    run.failure = notesErrorLine(loaded.error());
    return run;
  }
  // Shared with the environment, which reads the notes through it, and kept here so that its
  // failure can be asked for after the run.
  const auto provider = std::make_shared<NotesFolderInputProvider>(std::move(*loaded));
  std::optional<std::chrono::duration<double>> limit;
  // A timeout of 0 leaves the limit empty, which stands for no limit.
  if (options.timeoutSeconds > 0) limit = std::chrono::duration<double>(options.timeoutSeconds);
  const auto extractor = std::make_shared<TimestampNoteIDExtractor>();
  const auto sink = std::make_shared<KeepingDiagnosticsSink>();
  // Where the plugin runs: in this process, bounded as isolated runs are (the tool never
  // prints or holds an output of any size), or in a runner.
  std::shared_ptr<ScriptEnvironment> environment;
  // Points to the same object as environment when the run is isolated and stays null otherwise. It
  // is kept because layers() is asked of the concrete type.
  std::shared_ptr<IsolatedEnvironment> isolated;
  if (options.isolated) {
    IsolationLimits limits;
    limits.cpuTime = limit;
    limits.wallClock = std::chrono::duration<double>(options.wallLimitSeconds);
    limits.memoryMegabytes = options.memoryLimitMegabytes;
    RunnerOptions runners;
    runners.warmRunners = 0;  // one run: nothing to start ahead
    auto made = IsolatedEnvironment::make(provider, extractor, limits, runners, sink);
    if (!made) {
      run.failure = made.error().describe();
      return run;
    }
    environment = isolated = std::move(*made);
  } else {
    environment = Environment::make(provider, extractor, limit, sink, OutputBounds::standard());
  }
  std::vector<std::string> sandboxWarnings;
  auto context = environment->scriptContext(plugin->manifest());
  if (!context) {
    // Does not return here: the provider's failure and the diagnostics below are still to be
    // collected, and the provider's message may replace this one.
    run.failure = context.error().describe();
  } else {
    // Known once the runner has started.
    if (const auto layers = isolated ? isolated->layers() : std::nullopt) {
      if (const auto missing = layers->missing(); !missing.empty()) {
        std::string names;
        // Puts the comma before each name but the first, so the names "a" and "b" give "a, b".
        for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
        sandboxWarnings.push_back("the plugin runs isolated without these layers of the sandbox: " +
                                  names);
      }
    }
    // One run: each batch of notes is freed once the engine holds it.
    (*context)->runOnlyOnce();
    {
      // In this process a chain of short promise jobs outruns the engine's watch of the time
      // limit; the guard ends the process in its place, with the report the engine's stop
      // would have given. A runner process is bounded by its host.
      std::optional<TimeLimitGuard> guard;
      if (limit && !options.isolated) {
        // Both reports are put together before the script starts, since the guard ends the process
        // and nothing after execute would run to print them.
        const JavaScriptError exceeded{"the plugin exceeded its time limit of " +
                                       secondsText(limit->count()) + " seconds"};
        guard.emplace(limit->count(),
                      options.json ? jsonText({{"error", scriptErrorJson(exceeded)}}) : "",
                      scriptErrorText(exceeded));
      }
      // Has to stay inside this block: the guard lives until the closing brace, so it covers the
      // script and nothing after it.
      run.result = (*context)->execute(plugin->javaScript());
    }
  }
  // Notes are read while the context is made; their failure says more than the context's.
  if (provider->failure()) run.failure = notesErrorLine(*provider->failure());
  // Read only after the script has run, because the sink fills up during the run.
  run.diagnostics = sink->received();
  // Sandbox warnings go in front of those from the run, as they describe the conditions it ran
  // under.
  run.diagnostics.warnings.insert(run.diagnostics.warnings.begin(), sandboxWarnings.begin(),
                                  sandboxWarnings.end());
  return run;
}

// Prints one run and gives its exit code: 0 when the script gave effects, 1 for a failure or a
// script error. Readable messages go to err in either form, and out gets the effects. With --json
// an error is written to out as well, so a program reading it finds a JSON object in each case.
int runPlugin(const RunOptions& options, std::ostream& out, std::ostream& err) {
  const PluginRun run = executePlugin(options);
  for (const std::string& warning : run.manifestWarnings) err << warningLine(warning);
  err << consoleText(run.diagnostics.console);
  for (const std::string& warning : run.diagnostics.warnings) err << warningLine(warning);
  const auto dump = [](const nlohmann::ordered_json& json) {
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  };
  // The JSON form adds what went to standard error, when there is any.
  const auto withDiagnostics = [&](nlohmann::ordered_json json) {
    std::vector<std::string> warnings = run.manifestWarnings;
    warnings.insert(warnings.end(), run.diagnostics.warnings.begin(),
                    run.diagnostics.warnings.end());
    if (!warnings.empty()) json["warnings"] = warnings;
    if (!run.diagnostics.console.empty()) json["console"] = consoleJson(run.diagnostics.console);
    return json;
  };
  // Must be tested before the result: executePlugin can set a failure after the script has already
  // run, when the notes could not be read, and the failure then takes precedence.
  if (run.failure) {
    err << errorLine(*run.failure);
    if (options.json) out << dump(withDiagnostics({{"error", {{"message", *run.failure}}}}));
    return 1;
  }
  if (!run.result) {
    err << scriptErrorText(run.result.error());
    if (options.json)
      out << dump(withDiagnostics({{"error", scriptErrorJson(run.result.error())}}));
    return 1;
  }
  out << (options.json ? dump(withDiagnostics(effectsAsJson(*run.result)))
                       : effectsAsText(*run.result));
  return 0;
}

namespace {

// Anything but a finite number >= 0 (nan, inf, -1) is refused: nan would pass a plain
// ">= 0" check and then mean no limit at all.
CLI::Validator finiteSeconds() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        double seconds = 0;
        // The conversion accepts "nan" and "inf", so the finite test is what refuses them; "-1" is
        // finite and is caught by the last test.
        if (!CLI::detail::lexical_cast(text, seconds) || !std::isfinite(seconds) || seconds < 0) {
          return "must be a finite number of seconds, 0 or more (0: never)";
        }
        // An empty message is how a CLI11 validator accepts a value.
        return {};
      },
      "");
}

// A whole number of megabytes from 0 to 1 TiB's worth: a sign would otherwise wrap to a huge
// limit, and larger numbers overflow when they become bytes.
CLI::Validator memoryMegabytes() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        // 2^20 megabytes of 2^20 bytes each make 2^40 bytes, well within 64 bits.
        constexpr std::uint64_t kMost = std::uint64_t{1} << 20;  // 1 TiB in MB
        std::uint64_t megabytes = 0;
        // Allows only digits, so "-1" and "+5" are refused before any conversion. The empty text
        // needs its own test because it contains no wrong character either.
        const bool digits =
            !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || !CLI::detail::lexical_cast(text, megabytes) || megabytes > kMost) {
          return "must be a whole number of megabytes from 0 to " + std::to_string(kMost) +
                 " (0: never)";
        }
        return {};
      },
      "");
}

}  // namespace

// Registers the options and a callback that starts the run once the command line has been parsed.
// By then this function has returned, so the option targets live in shared pointers that the
// callback copies. The exit code is held by reference and must outlive the parsing.
void addRunCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("run", "Run a plugin against a notes folder");
  auto options = std::make_shared<RunOptions>();
  // The optional inputs are parsed into plain strings, and the callback asks whether the option
  // was given at all. That keeps --selection \"\" (an empty selection) apart from no --selection
  // (none).
  auto notes = std::make_shared<std::string>();
  auto note = std::make_shared<std::string>();
  auto selection = std::make_shared<std::string>();
  // The bound is kept in bytes but shown and entered in MiB: shifting right by 20 divides by
  // 1048576, and the callback shifts back.
  auto notesLimit =
      std::make_shared<std::uint64_t>(NotesFolderInputProvider::kDefaultNotesBound >> 20);
  command->add_option("FOLDER", options->folder, "The plugin folder")->required();
  auto* notesOption = command->add_option(
      "--notes", *notes, "The notes folder: each .md or .txt file directly in it is a note");
  command->add_option("--select", options->input.selected,
                      "Mark the note with this file name as selected (repeatable)");
  auto* noteOption = command->add_option(
      "--note", *note, "The current note's file name; its content is the text \"all\"");
  auto* selectionOption = command->add_option("--selection", *selection, "The selected text");
  command->add_flag("--json", options->json, "Print the effects as JSON");
  command
      ->add_option("--timeout", options->timeoutSeconds,
                   "Stop the script after this many seconds of CPU time (0: never)")
      ->capture_default_str()
      ->check(finiteSeconds())
      ->type_name("SECONDS");
  command
      ->add_option("--notes-limit", *notesLimit,
                   "Refuse to run when the notes it reads hold more than this many MiB in all")
      ->capture_default_str()
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 30).description(""))
      ->type_name("MIB");
  command->add_flag("--watch", options->watch,
                    "Run again on every change of the plugin folder or the notes folder");
  command->add_flag(
      "--isolated", options->isolated,
      "Run the plugin in a sandboxed runner process with wall-clock and memory limits");
  // This and --wall-limit are accepted without --isolated too, but executePlugin reads them only
  // for isolated runs.
  command
      ->add_option("--memory-limit", options->memoryLimitMegabytes,
                   "With --isolated: stop the runner past this many MB resident (0: never)")
      ->capture_default_str()
      ->check(memoryMegabytes())
      ->type_name("MB");
  command
      ->add_option("--wall-limit", options->wallLimitSeconds,
                   "With --isolated: stop the run after this many seconds (0: never)")
      ->capture_default_str()
      ->check(finiteSeconds())
      ->type_name("SECONDS");
  command->callback([=, &exitCode] {
    // Works on a copy, so the values filled in below do not change the parsed options.
    RunOptions run = *options;
    if (notesOption->count() > 0) run.input.notesFolder = *notes;
    if (noteOption->count() > 0) run.input.currentNote = *note;
    if (selectionOption->count() > 0) run.input.selection = *selection;
    // The range check on the option allows up to 2^30 MiB, which becomes 2^50 bytes and still fits
    // in 64 bits.
    run.input.notesBound = *notesLimit << 20;
    exitCode =
        run.watch ? watchAndRun(run, std::cout, std::cerr) : runPlugin(run, std::cout, std::cerr);
  });
}

}  // namespace quillantra::tool
