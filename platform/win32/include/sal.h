// Source annotations: markers that a compiler of Windows programs checks and
// this one ignores, so that annotated declarations compile.
#pragma once

#define _In_
#define _In_opt_
#define _In_z_
#define _In_opt_z_
// The forms with parentheses drop their argument before the compiler parses it, so it may name a
// parameter that is declared later: _In_reads_(n) const int* p, int n becomes const int* p, int n.
#define _In_reads_(size)
#define _In_reads_opt_(size)
#define _In_reads_bytes_(size)
#define _In_reads_bytes_opt_(size)
#define _In_reads_z_(size)
#define _Out_
#define _Out_opt_
#define _Out_writes_(size)
#define _Out_writes_opt_(size)
#define _Out_writes_bytes_(size)
#define _Out_writes_bytes_opt_(size)
#define _Out_writes_z_(size)
// Exactly two arguments are needed even though both are dropped; a use with one does not compile.
#define _Out_writes_to_(size, count)
#define _Out_writes_bytes_to_(size, count)
#define _Inout_
#define _Inout_opt_
#define _Inout_z_
#define _Inout_updates_(size)
#define _Inout_updates_opt_(size)
#define _Inout_updates_bytes_(size)
#define _Outptr_
#define _Outptr_opt_
#define _Outptr_result_maybenull_
#define _Outptr_opt_result_maybenull_
#define _COM_Outptr_
#define _COM_Outptr_opt_
#define _Ret_
#define _Ret_z_
#define _Ret_maybenull_
#define _Ret_notnull_
#define _Ret_writes_(size)
#define _Ret_writes_bytes_(size)
#define _Check_return_
#define _Must_inspect_result_
// The argument need not be a valid expression: _Success_(return != 0) disappears whole, keyword
// included.
#define _Success_(expr)
#define _Printf_format_string_
#define _Scanf_format_string_
#define _Null_terminated_
#define _NullNull_terminated_
#define _Field_size_(size)
#define _Field_size_opt_(size)
#define _Field_size_bytes_(size)
#define _Field_size_bytes_opt_(size)
#define _Field_z_
#define _Frees_ptr_
#define _Frees_ptr_opt_
#define _Post_
#define _Pre_
#define _Post_z_
#define _Post_invalid_
#define _Pre_notnull_
#define _Pre_maybenull_
#define _Notnull_
#define _Maybenull_
#define _Reserved_
#define _Use_decl_annotations_
// The expression is never evaluated, so a side effect written inside it is lost.
#define _Analysis_assume_(expr)
// Annotations nested in the second argument vanish with it; their own commas are shielded by their
// parentheses.
#define _When_(expr, annotes)
// The lock markers generate no locking; the annotated function must do that itself.
#define _Acquires_lock_(lock)
#define _Releases_lock_(lock)
#define _Requires_lock_held_(lock)
#define _Guarded_by_(lock)
#define _In_range_(low, high)
#define _Out_range_(low, high)
#define _Deref_out_range_(low, high)
#define _Pre_satisfies_(expr)
#define _Post_satisfies_(expr)
#define _Strict_type_match_
#define _Always_(annos)
#define _Literal_
#define _Points_to_data_
#define _Kernel_float_used_

// The older annotation names.
#define __in
#define __in_opt
#define __out
#define __out_opt
#define __inout
#define __inout_opt
// Sizes here count elements, those of the bcount forms bytes; neither is checked.
#define __in_ecount(size)
#define __in_bcount(size)
#define __out_ecount(size)
#define __out_bcount(size)
#define __deref_out
#define __deref_out_opt
#define __reserved
