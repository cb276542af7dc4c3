// daxen-ku: the command line of the beat engine: render beats, find them in the catalogue,
// take their notes as MIDI.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>

#include "exit_codes.hpp"
#include "find_command.hpp"
#include "interrupt_cleanup.hpp"
#include "midi_command.hpp"
#include "render_command.hpp"

namespace {

using namespace daxen::cli;

int usage_error(const CLI::App& app, const CLI::Error& error) {
    const CLI::App* failing = &app;
    for (const CLI::App* sub : app.get_subcommands()) failing = sub;
    const std::string name =
        failing == &app ? app.get_name() : app.get_name() + " " + failing->get_name();
    std::cerr << name << ": " << error.what() << " (see " << name << " --help)\n";
    return kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Composes, renders and lists Daxen-Ku beats.", "daxen-ku");
    app.require_subcommand(1);
    app.footer(kExitCodesHelp);
    RenderOptions render_options;
    FindOptions find_options;
    MidiOptions midi_options;
    CLI::App& render = add_render_command(app, render_options);
    CLI::App& find = add_find_command(app, find_options);
    CLI::App& midi = add_midi_command(app, midi_options);

    // CLI11 would only say that a subcommand is required; name the word it did not know.
    if (argc > 1 && argv[1][0] != '-') {
        std::string names;
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
            known = known || sub->check_name(argv[1]);
            names += (names.empty() ? "" : ", ") + sub->get_name();
        }
        if (!known) {
            std::cerr << "daxen-ku: unknown command '" << argv[1] << "'; choose one of: " << names
                      << " (see daxen-ku --help)\n";
            return kExitBadInput;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        return usage_error(app, error);
    }

    try {
        // find writes no files; like other filters it ends quietly when its reader goes.
        if (find.parsed()) return run_find(find_options);
        install_interrupt_cleanup();
        if (render.parsed()) return run_render(render_options);
        if (midi.parsed()) return run_midi(midi_options);
    } catch (const std::exception& e) {
        std::cerr << "daxen-ku: build failed: " << e.what() << '\n';
        return kExitBuildFailed;
    }
    return kExitBadInput;
}
