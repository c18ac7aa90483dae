// The cities that weather sharing offers, in the order the form lists them.
export interface City {
  id: string;
  name: string;
  latitude: number;
  longitude: number;
}

const rows: ReadonlyArray<readonly [string, string, number, number]> = [
  ["beijing", "北京", 39.9, 116.4],
  ["shanghai", "上海", 31.2, 121.5],
  ["guangzhou", "广州", 23.1, 113.3],
  ["shenzhen", "深圳", 22.5, 114.1],
  ["hangzhou", "杭州", 30.3, 120.2],
  ["chengdu", "成都", 30.7, 104.1],
  ["chongqing", "重庆", 29.6, 106.6],
  ["wuhan", "武汉", 30.6, 114.3],
  ["nanjing", "南京", 32.1, 118.8],
  ["suzhou", "苏州", 31.3, 120.6],
  ["xian", "西安", 34.3, 108.9],
  ["tianjin", "天津", 39.1, 117.2],
  ["changsha", "长沙", 28.2, 112.9],
  ["zhengzhou", "郑州", 34.7, 113.6],
  ["qingdao", "青岛", 36.1, 120.4],
  ["jinan", "济南", 36.7, 117],
  ["xiamen", "厦门", 24.5, 118.1],
  ["fuzhou", "福州", 26.1, 119.3],
  ["hefei", "合肥", 31.8, 117.2],
  ["ningbo", "宁波", 29.9, 121.6],
  ["wuxi", "无锡", 31.5, 120.3],
  ["dongguan", "东莞", 23, 113.8],
  ["foshan", "佛山", 23, 113.1],
  ["zhuhai", "珠海", 22.3, 113.6],
  ["shenyang", "沈阳", 41.8, 123.4],
  ["dalian", "大连", 38.9, 121.6],
  ["harbin", "哈尔滨", 45.8, 126.6],
  ["changchun", "长春", 43.8, 125.3],
  ["shijiazhuang", "石家庄", 38, 114.5],
  ["taiyuan", "太原", 37.9, 112.5],
  ["nanchang", "南昌", 28.7, 115.9],
  ["nanning", "南宁", 22.8, 108.4],
  ["kunming", "昆明", 25, 102.7],
  ["guiyang", "贵阳", 26.6, 106.7],
  ["haikou", "海口", 20, 110.3],
  ["sanya", "三亚", 18.3, 109.5],
  ["lanzhou", "兰州", 36.1, 103.8],
  ["xining", "西宁", 36.6, 101.8],
  ["yinchuan", "银川", 38.5, 106.3],
  ["hohhot", "呼和浩特", 40.8, 111.7],
  ["urumqi", "乌鲁木齐", 43.8, 87.6],
  ["lhasa", "拉萨", 29.7, 91.1],
  ["wenzhou", "温州", 28, 120.7],
  ["changzhou", "常州", 31.8, 120],
  ["nantong", "南通", 32, 120.9],
  ["quanzhou", "泉州", 24.9, 118.6],
  ["hongkong", "香港", 22.3, 114.2],
  ["macau", "澳门", 22.2, 113.5],
  ["taipei", "台北", 25, 121.5],
  ["tokyo", "东京", 35.7, 139.7],
  ["seoul", "首尔", 37.6, 127],
  ["singapore", "新加坡", 1.3, 103.8],
  ["london", "伦敦", 51.5, -0.1],
  ["paris", "巴黎", 48.9, 2.4],
  ["sydney", "悉尼", -33.9, 151.2],
  ["melbourne", "墨尔本", -37.8, 145],
  ["newyork", "纽约", 40.7, -74],
  ["losangeles", "洛杉矶", 34.1, -118.2],
  ["sanfrancisco", "旧金山", 37.8, -122.4],
  ["toronto", "多伦多", 43.7, -79.4],
  ["vancouver", "温哥华", 49.3, -123.1],
  ["auckland", "奥克兰", -36.8, 174.8],
];

export const CityTable: ReadonlyArray<Readonly<City>> = Object.freeze(
  rows.map(([id, name, latitude, longitude]) => Object.freeze({ id, name, latitude, longitude })),
);

export function findCity(id: unknown): Readonly<City> | undefined {
  return CityTable.find((city) => city.id === id);
}
