// SPDX-License-Identifier: GPL-3.0-or-later
// A small program around the data file for the fault tests, which run it under a failing disk
// or kill it mid-save.
//   save_driver change DATAFILE       load, change a record, add one, save; prints "Saved" or
//                                     the error's message
//   save_driver alternate DATAFILE A B  save the records of file A, print "ready", then save
//                                     those of file B, then A again, and so on until killed
//   save_driver add DATAFILE          load (printing its error, if any), add a record, save;
//                                     prints "Saved" or the save's error
// Messages for the user are printed as "Message: " and the text.

#include "Common/Errors.h"
#include "Common/ReminderTable.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace Common;

namespace {

std::string readFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fillTable(const std::string& bytes)
{
    RecCount = int(bytes.size() / RecordSize);
    std::memcpy(Reminders.data(), bytes.data(), std::size_t(RecCount) * RecordSize);
}

int change()
{
    LoadReminders();
    if (RecCount >= 1)
        Reminders[1].ReminderText = "Changed before the disk filled up";
    CreateReminder();
    SaveReminders();
    std::puts("Saved");
    return 0;
}

int add()
{
    try {
        LoadReminders();
    } catch (const EInOutError& e) {
        std::puts(e.what());
    }
    CreateReminder();
    SaveReminders();
    std::puts("Saved");
    return 0;
}

[[noreturn]] void alternate(const char* fileA, const char* fileB)
{
    const std::string a = readFile(fileA), b = readFile(fileB);
    fillTable(a);
    SaveReminders();
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        fillTable(b);
        SaveReminders();
        fillTable(a);
        SaveReminders();
    }
}

} // namespace

// Where a user would see a box.
class PrintedMessages final : public DataFileHostLayer {
public:
    void ShowMessage(const std::string& text) override { std::printf("Message: %s\n", text.c_str()); }
};

int main(int argc, char** argv)
{
    const PrintedMessages messages;
    const std::string mode = argc > 2 ? argv[1] : "";
    if (!((mode == "change" || mode == "add") && argc == 3) && !(mode == "alternate" && argc == 5)) {
        std::fprintf(stderr, "usage: save_driver change|add DATAFILE | alternate DATAFILE A B\n");
        return 2;
    }
    DataFileName = argv[2];
    try {
        if (mode == "alternate")
            alternate(argv[3], argv[4]);
        return mode == "add" ? add() : change();
    } catch (const EInOutError& e) {
        std::puts(e.what());
        return 1;
    }
}
