/*
 * Follows requests in the compositor's protocol lines from a surface to its titled toplevel and on
 * to the first commit after an attach. Read links the objects through maps and sets that outlast a
 * call, so a sequence may be split over several reads, until Reset empties them.
 */
#include "WaylandRecord.h"

#include <ctime>
#include <regex>

void WaylandRecord::Reset(std::string title)
{
    // Lines already waiting are taken and dropped, so they cannot count for the new title.
    child_.Lines();
    title_ = '"' + title + '"';
    surfaceOf_.clear();
    titled_.clear();
    attached_.clear();
    toplevels_ = 0;
    committedAt_ = 0;
}

void WaylandRecord::Read()
{
    // Weston 14 names the client's process after its address: "client 0x… (PID 123) rq …".
    static const std::regex request(
        R"(client (0x[0-9a-f]+)(?: \(PID \d+\))? rq (\w+@\d+)\.(\w+)\((.*)\)$)");
    static const std::regex newId(R"(new id (\w+@\d+)(, (\w+@\d+))?)");
    static const std::regex stamp(R"(^\[(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)\.(\d+)\])");
    for (auto& [at, line] : child_.Lines()) {
        std::smatch m;
        if (!std::regex_search(line, m, request))
            continue;
        // Object numbers repeat between clients; the client's address in front keeps two clients'
        // wl_surface@5 apart.
        const std::string client = m[1], object = client + ' ' + m[2].str(), method = m[3],
                          args = m[4];
        std::smatch id;
        // "new id xdg_surface@7, wl_surface@5" maps 7 to surface 5; get_toplevel then hands that
        // surface on to the toplevel, which is what set_title names.
        if (method == "get_xdg_surface" && std::regex_search(args, id, newId))
            surfaceOf_[client + ' ' + id[1].str()] = client + ' ' + id[3].str();
        else if (method == "get_toplevel" && std::regex_search(args, id, newId))
            surfaceOf_[client + ' ' + id[1].str()] = surfaceOf_[object];
        else if (method == "set_title" && args == title_) {
            titled_.insert(surfaceOf_[object]);
            ++toplevels_;
        } else if (method == "attach" && titled_.count(object))
            attached_.insert(object);
        else if (method == "commit" && attached_.count(object) && committedAt_ == 0) {
            // A commit without a readable stamp leaves the time at 0, so a later one can still be
            // taken.
            std::smatch t;
            if (!std::regex_search(line, t, stamp))
                continue;
            std::tm local{};
            local.tm_year = std::stoi(t[1]) - 1900;
            local.tm_mon = std::stoi(t[2]) - 1;
            local.tm_mday = std::stoi(t[3]);
            local.tm_hour = std::stoi(t[4]);
            local.tm_min = std::stoi(t[5]);
            local.tm_sec = std::stoi(t[6]);
            // Lets mktime work out whether daylight saving time applies on that date.
            local.tm_isdst = -1;
            // The fraction counts as whole milliseconds, which holds for three digits: ".042" adds
            // 42.
            committedAt_ = static_cast<double>(std::mktime(&local)) * 1000 + std::stoi(t[7]);
        }
    }
}
