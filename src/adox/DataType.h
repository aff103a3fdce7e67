/*
 * Names ADO's type numbers so that JetSchema.cpp can switch on them when it maps a column to an
 * engine type, and return them when it maps one back.
 */
#pragma once

// ADO data type numbers (DataTypeEnum) as the provider reports and accepts them.

namespace velunder::adox {

enum DataTypeEnum : int {
    // Also what adoType gives for a complex column.
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

}  // namespace velunder::adox
