#pragma once

// Action blocks with web links, as plain literals: moc skips a file whose raw string literals hold two
// slashes.
namespace BlockFixtures {

inline const char* supplierAction = "{\"type\":\"action\",\"title\":\"Supplier payment\",\"body\":\"Ledger is waiting.\",\"mood\":\"attention\", \"buttons\":[{\"kind\":\"ask\",\"label\":\"Ask Zev to explain\"}, {\"kind\":\"approval\",\"label\":\"Open approval\",\"approvalId\":\"ap-7\"}, {\"kind\":\"agent\",\"label\":\"Ask Zev to check\"}, {\"kind\":\"link\",\"label\":\"Zev's notes\",\"path\":\"https://docs.example.com/notes\"}]}";

inline const char* paymentAction = "{\"type\":\"action\",\"title\":\"Supplier payment\",\"body\":\"Ledger is waiting for your OK.\",\"mood\":\"attention\",\"buttons\":[{\"kind\":\"approval\",\"label\":\"Open approval\",\"approvalId\":\"ap-1\"},{\"kind\":\"agent\",\"label\":\"Ask Zev to check\"},{\"kind\":\"link\",\"label\":\"Read the invoice\",\"path\":\"https://example.com/i\"}]}";

}
