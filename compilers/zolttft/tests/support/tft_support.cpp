#include "tft_support.h"

#include "zolttft/tft_profile.h"

TftRun tft_compile(const std::string& source, const std::map<std::string, std::string>& files,
                   const std::vector<std::string>& args)
{
    return golden_compile(zolttft_profile(), source, files, args);
}
