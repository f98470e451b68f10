// Input attachments between threads (AttachThreadInput), kept for the tests.
#pragma once

namespace winapi_internal {

void ClearInputAttachments();

} // namespace winapi_internal
