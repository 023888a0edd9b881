// The life of the desktop application: the built-in caster from the command
// line, the settings, the sign-in window, and after an accepted sign-in the
// main phase between reading and writing the selected-mountpoint file; the
// settings are written at the end also when the sign-in was cancelled.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {

class CCorvaneApp;
class SettingsStore;

// What is wrong with the command line `corvane [--tls] [HOST [PORT]]` (`args` after
// the program name, once Qt has taken its own): a PORT that is not a number
// from 1 to 65535; empty when it is fine.
QString DesktopArgumentsError(const QStringList& args);

// The exit status of a refused command line, as corvane-cli's.
inline constexpr int kDesktopExitUsage = 2;

// `args` are the command-line arguments after the program name, once Qt has
// taken its own. Returns whether the sign-in was accepted.
bool RunDesktop(CCorvaneApp& app, const QStringList& args, SettingsStore& store,
                const std::function<void(CCorvaneApp&)>& mainPhase);

}  // namespace corvane
