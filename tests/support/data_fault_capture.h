#pragma once
// Catches the data fault lines (pak/data_fault.h) while it lives, instead of
// letting them reach standard error, so a test can check what a user is told.
#include <mutex>
#include <string>
#include <vector>

#include "pak/data_fault.h"

namespace zktest {

class DataFaultCapture {
public:
    DataFaultCapture() : m_previous(SGetDataFaultSink())
    {
        Clear();
        SSetDataFaultSink(&DataFaultCapture::Record);
    }
    ~DataFaultCapture() { SSetDataFaultSink(m_previous); }
    DataFaultCapture(const DataFaultCapture&) = delete;
    DataFaultCapture& operator=(const DataFaultCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> hold(Lock());
        return Store();
    }
    // All lines as one text, one per line, for substring checks.
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : Lines())
            text += line + "\n";
        return text;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(Lock());
        Store().clear();
    }

private:
    static void Record(const char* line)
    {
        std::lock_guard<std::mutex> hold(Lock());
        Store().push_back(line != nullptr ? line : "");
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Store()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    SDataFaultSink m_previous;
};

} // namespace zktest
