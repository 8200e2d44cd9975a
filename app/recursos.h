#pragma once

#include <QString>

namespace quinzola {

// Where the installed resources live, relative to the folder of the executable.
#ifdef _WIN32
// The Windows zip and installer keep them beside quinzola.exe.
inline constexpr const char* PASTA_RECURSOS_INSTALADA = ".";
#else
inline constexpr const char* PASTA_RECURSOS_INSTALADA = "../share/quinzola";
#endif

// The resource's absolute path: under the installed resources folder when the program runs from
// an installed prefix (that folder exists beside its bin folder), else under the working folder.
QString resource_path(const QString& relative_path);

// The same rule with the executable's folder and the working folder given.
QString resource_path(const QString& relative_path, const QString& pasta_executavel,
                      const QString& pasta_trabalho);

} // namespace quinzola
