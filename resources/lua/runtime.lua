-- Turns the configuration's imageSuffix table into a list of
-- { scale = number, suffix = string } sorted by ascending scale.
function _createImageSuffixTable( suffixes )
	local result = {}
	for suffix, scale in pairs( suffixes ) do
		if type( suffix ) == "string" and type( scale ) == "number" then
			result[#result + 1] = { scale = scale, suffix = suffix }
		end
	end
	if #result == 0 then
		return nil
	end
	table.sort( result, function( a, b ) return a.scale < b.scale end )
	return result
end
