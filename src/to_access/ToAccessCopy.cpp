/*
 * Sets up one copy and routes its remarks: to the gathering list while there is one, even an empty
 * one, else to the handler, else to the message sink. File, sink and handler are held by reference
 * and must outlive the copy.
 */
#include "to_access/ToAccessCopy.h"

namespace velunder {

ToAccessCopy::ToAccessCopy(ServerSession server, AccessFile& file, ConversionEvents events,
                           MessageSink& messages, const NoticeHandler& onNotice,
                           ToAccessOptions options)
    : server_(server),
      file_(file),
      events_(events),
      messages_(messages),
      onNotice_(onNotice),
      options_(options) {}

void ToAccessCopy::notice(const std::string& text) {
    if (gatheredNotices_) {
        gatheredNotices_->push_back(text);
    } else if (onNotice_) {
        onNotice_(text);
    } else {
        messages_.show(text);
    }
}

}  // namespace velunder
