// The last word of every tool: whatever the work raises ends the process with
// exit status 1 and the error's text on stderr, never with an abort.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

#include "common/error.h"
#include "platform/cp932.h"

namespace teishutsu {

// `body()`'s exit status, or 1 after the error it raised has been printed as
// "<tool>: <text>" (UTF-8).
template <typename Body>
int RunReportingErrors(const char* tool, Body body) {
    try {
        return body();
    } catch (const Error& error) {
        std::fprintf(stderr, "%s: %s\n", tool, Utf8ForDisplay(error.text()).c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", tool);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", tool, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected error\n", tool);
    }
    return 1;
}

}  // namespace teishutsu
