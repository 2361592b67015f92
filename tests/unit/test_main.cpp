#include <wx/init.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // iswalnum must see letters beyond ASCII, as the program does under a UTF-8 locale.
    std::setlocale(LC_ALL, "C.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    return RUN_ALL_TESTS();
}
