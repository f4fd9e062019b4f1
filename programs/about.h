#pragma once
// Each program's own part of --help: what it is, its keys and its command tail (several lines,
// each ended by "\n"). The native entry points print it with --help; the web page shows it in
// its Keys panel.
namespace programs {

const char* zantrellAbout();
const char* mirboltAbout();
const char* fenwireAbout();
const char* launcherAbout();

}  // namespace programs
