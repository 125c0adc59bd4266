#include "AskAgent.h"

AskAgent::AskAgent(ClaudeClient& client, ModelProvider model, LibraryRetriever retriever, SearchEngine& search,
                   MeetingStore& meetings, int maxSteps)
    : client_(client), model_(std::move(model)), retriever_(retriever), search_(search), meetings_(meetings),
      maxSteps_(maxSteps)
{
}
