// The five key strings that unscramble the printer tables PrtConf and PrtConfYV.
//
// The data files HALCOR01.SYS and VKWPTX00.SYS that the installer stores under the product key
// are produced with exactly these strings; a tool that writes new tables must use them too.
// Each key is printable ASCII and is used cyclically: after its last character it starts again
// at its first.
//
//   payload key  21 characters  the inner key of a table and the pass over its whole body
//   maker key     9 characters  the maker characters of every record
//   model key    10 characters  the model characters of every record
//   mode key     13 characters  the mode byte of every record
//   check key    13 characters  both check bytes of every record
#pragma once

#define PRT_PAYLOAD_KEY "Vorta#YV-Mirth@Port21"
#define PRT_MAKER_KEY "Mk9$Vorta"
#define PRT_MODEL_KEY "Md10/Mirth"
#define PRT_MODE_KEY "Mode&Bytes13!"
#define PRT_CHECK_KEY "Chk=Sum.Key13"

static_assert(sizeof(PRT_PAYLOAD_KEY) - 1 == 21, "payload key length");
static_assert(sizeof(PRT_MAKER_KEY) - 1 == 9, "maker key length");
static_assert(sizeof(PRT_MODEL_KEY) - 1 == 10, "model key length");
static_assert(sizeof(PRT_MODE_KEY) - 1 == 13, "mode key length");
static_assert(sizeof(PRT_CHECK_KEY) - 1 == 13, "check key length");
