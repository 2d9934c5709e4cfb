#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// A thread-safe record of calls, each as "Name(arg,arg,...)": integers in
// decimal, reals with "%g", texts quoted with '...', null pointers as null.
namespace zktest {

class CallLog {
public:
    template <class... Args>
    void Add(const char* name, const Args&... args)
    {
        if (!recording)
            return;
        std::string text = name;
        text += '(';
        [[maybe_unused]] bool first = true;
        (Append(text, args, first), ...);
        text += ')';
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(std::move(text));
    }
    // A call already written out.
    void AddRaw(std::string text)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(std::move(text));
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    // Calls whose name is `name` (the text before '(').
    std::vector<std::string> Named(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const std::string& c : Calls())
            if (c.compare(0, name.size() + 1, name + "(") == 0)
                out.push_back(c);
        return out;
    }
    size_t Count(const std::string& name) const { return Named(name).size(); }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.clear();
    }

    // Off, Add records nothing: for long runs that need the fakes'
    // behaviour but not their record (the benchmarks).
    bool recording = true;

    static std::string Format(const char* v) { return v ? "'" + std::string(v) + "'" : "null"; }
    static std::string Format(const std::string& v) { return "'" + v + "'"; }
    static std::string Format(bool v) { return v ? "true" : "false"; }
    static std::string Format(float v) { return Real(v); }
    static std::string Format(double v) { return Real(v); }
    static std::string Format(const void* v) { return v ? "ptr" : "null"; }
    template <class T>
    static std::string Format(const T& v)
    {
        return std::to_string(v);
    }

private:
    static std::string Real(double v)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }
    template <class T>
    static void Append(std::string& text, const T& v, bool& first)
    {
        if (!first)
            text += ',';
        first = false;
        text += Format(v);
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

} // namespace zktest
