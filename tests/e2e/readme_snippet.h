// The README's Python snippet for MAT results, run by scipy as it is printed
// there (tests/e2e/peers/readme_mat_snippet.py) on the file run.mat of each
// folder given.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct SnippetRead {
    std::string status;  // "ok", "missing" (no run.mat) or "error"
    std::string error;   // the exception, for "error"
    int rows = 0, columns = 0;
    long size = 0;       // of run.mat, in bytes
    std::string names;   // the column names, comma-separated
    std::string hex;     // `data` row after row, as hex bytes
};

inline std::map<std::string, SnippetRead> readWithReadmeSnippet(const std::vector<std::string>& folders)
{
    std::map<std::string, SnippetRead> reads;
    std::string command = "/usr/bin/python3 " PLOVIX_E2E_PEERS "/readme_mat_snippet.py " PLOVIX_README;
    for (const std::string& folder : folders) command += " '" + folder + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return reads;
    }
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string folder, rows, columns, size;
        SnippetRead r;
        std::getline(fields, folder, '\t');
        std::getline(fields, r.status, '\t');
        if (r.status == "ok") {
            std::getline(fields, rows, '\t');
            std::getline(fields, columns, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, r.names, '\t');
            std::getline(fields, r.hex, '\t');
            r.rows = std::stoi(rows);
            r.columns = std::stoi(columns);
            r.size = std::stol(size);
        } else if (r.status == "error") {
            std::getline(fields, r.error);
        }
        reads[folder] = r;
    }
    EXPECT_EQ(reads.size(), folders.size()) << out;
    return reads;
}
