#pragma once
// Collects the log lines written while it lives, in place of the log's sink.

#include "platform/Log.h"

#include <algorithm>
#include <string>
#include <vector>

class CapturedLog
{
public:
    CapturedLog()
        : m_previous(
              platform::SetLogSink([this](const std::string& line) { lines.push_back(line); }))
    {
    }
    ~CapturedLog() { platform::SetLogSink(std::move(m_previous)); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // How many lines hold the text.
    size_t Count(const std::string& text) const
    {
        return size_t(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line)
                                    { return line.find(text) != std::string::npos; }));
    }

    std::vector<std::string> lines;

private:
    platform::LogSink m_previous;
};
