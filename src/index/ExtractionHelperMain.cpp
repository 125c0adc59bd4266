// ondrel-extract: reads file contents for the app in a process of its own.
#include "ExtractionHelper.h"

int main(int argc, char** argv)
{
    return ExtractionHelper::run(argc, argv);
}
