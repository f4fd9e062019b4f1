// SPDX-License-Identifier: MIT
// Exists because a web build's C library has no posix_spawnp (DOS commands, the lpr printer).
// A page has no command interpreter: starting one fails as it does on a machine where none is
// installed (ENOENT), so a DOS command from a script gets the platform's usual error.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*,
                            const posix_spawnattr_t*, char* const[], char* const[]) {
  return ENOENT;
}
