// The numbers of a scan's text log, for tests that check what was logged.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kel::kelmontest
{

// The rows of a text log: the lines that start with a number (the header's lines hold commas or
// words), each split in numbers.
inline std::vector<std::vector<double>> LogRows(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line.find(',') != std::string::npos ||
            !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

} // namespace kel::kelmontest
